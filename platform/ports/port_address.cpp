#include "platform/ports/port_address.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>

namespace lp {
namespace {

namespace fs = std::filesystem;

// The number at the start of file, in number_base; -1 when the file holds none.
long ReadAddress(const fs::path& file, int number_base) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, number_base);
  return end == text.c_str() ? -1 : value;
}

// The numbers N of the directories prefixN under dir, each with the address in its file.
std::map<int, long> ListedAddresses(const fs::path& dir, const std::string& prefix,
                                    const std::string& file, int number_base) {
  std::map<int, long> listed;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long address = ReadAddress(it->path() / file, number_base);
    if (address >= 0) listed[std::atoi(digits.c_str())] = address;
  }
  return listed;
}

std::string DeviceForBase(int base, const std::map<int, long>& listed, const std::string& prefix,
                          std::initializer_list<int> usual) {
  for (const auto& [number, address] : listed) {
    if (address == base) return "/dev/" + prefix + std::to_string(number);
  }
  int number = 0;
  for (const int address : usual) {
    if (address == base) {
      // The usual number, unless the kernel has put that device somewhere else.
      if (listed.contains(number)) return {};
      return "/dev/" + prefix + std::to_string(number);
    }
    ++number;
  }
  return {};
}

}  // namespace

std::string ParallelDeviceForBase(int base, const std::string& proc_root) {
  const auto listed = ListedAddresses(fs::path(proc_root) / "sys/dev/parport", "parport", "base-addr", 10);
  return DeviceForBase(base, listed, "parport", {0x378, 0x278, 0x3BC});
}

std::string SerialDeviceForBase(int base, const std::string& sys_root) {
  const auto listed = ListedAddresses(fs::path(sys_root) / "class/tty", "ttyS", "port", 16);
  return DeviceForBase(base, listed, "ttyS", {0x3F8, 0x2F8, 0x3E8, 0x2E8});
}

}  // namespace lp
