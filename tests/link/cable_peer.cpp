// The calculator's end of a shared-file cable, in a process of its own: receives COUNT bytes and
// sends them back in the same order. Exits 0 when all went through.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/byte_link.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cable_peer CABLE-FILE COUNT\n");
    return 2;
  }
  std::string error;
  auto cable = lp::FileCable::Open(argv[1], error);
  if (!cable) {
    std::fprintf(stderr, "cable_peer: %s\n", error.c_str());
    return 1;
  }
  lp::CalcByteLink link(cable->End(lp::CableEnd::kCalc));
  link.set_timeout(std::chrono::seconds(20));
  std::vector<uint8_t> bytes(std::strtoul(argv[2], nullptr, 10));
  for (auto& b : bytes) {
    if (!link.Receive(b)) {
      std::fprintf(stderr, "cable_peer: receiving: %s\n", link.failure().c_str());
      return 1;
    }
  }
  for (const auto b : bytes) {
    if (!link.Send(b)) {
      std::fprintf(stderr, "cable_peer: sending: %s\n", link.failure().c_str());
      return 1;
    }
  }
  return 0;
}
