#pragma once
// The PC's side of an exchange in a test, written with the PC's own driver (TTDlg::PutBytes,
// GetBytes) over a virtual cable. The PC never times out on its own, so every wait here ends at a
// deadline: past it, Linking is cleared and every further byte reads 0xFF.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/packets.h"
#include "platform/headless/headless_backend.h"
#include "platform/ports/virtual_cable.h"
#include "ui/ttdlg.h"

namespace lp::test {

class PcScript {
 public:
  explicit PcScript(CableLines pc_end, std::chrono::seconds limit = std::chrono::seconds(20))
      : port_(pc_end), dlg_(std::make_unique<TTDlg>(path_)) {
    SetActivePort(&port_);
    dlg_->Linking = 1;
    dlg_->iSpeed = 500;  // the program's default pause after each received bit
    deadline_ = std::chrono::steady_clock::now() + limit;
    backend_.pump_hook = [this] {
      if (std::chrono::steady_clock::now() > deadline_) dlg_->Linking = 0;
    };
  }
  ~PcScript() {
    port_.Out(0, kRelease);
    SetActivePort(nullptr);
  }

  // False once the deadline has passed: the script gave up.
  bool alive() const { return dlg_->Linking != 0; }

  void Put(const std::vector<uint8_t>& bytes) { dlg_->PutBytes(bytes.data(), static_cast<int16_t>(bytes.size())); }
  std::vector<uint8_t> Get(size_t n) {
    std::vector<uint8_t> bytes(n);
    dlg_->GetBytes(bytes.data(), static_cast<int16_t>(n));
    return bytes;
  }

  // A packet with data and its checksum, or one without (length word as given).
  void PutPacket(uint8_t machine, uint8_t command, const std::vector<uint8_t>& data) {
    Put(Packet(machine, command, data));
  }
  void PutBare(uint8_t machine, uint8_t command, uint8_t lo = 0, uint8_t hi = 0) { Put({machine, command, lo, hi}); }

  static std::vector<uint8_t> Packet(uint8_t machine, uint8_t command, const std::vector<uint8_t>& data) {
    const auto n = static_cast<uint16_t>(data.size());
    std::vector<uint8_t> p(data.size() + 4);
    p[0] = machine;
    p[1] = command;
    p[2] = static_cast<uint8_t>(n);
    p[3] = static_cast<uint8_t>(n >> 8);
    std::copy(data.begin(), data.end(), p.begin() + 4);
    const uint16_t sum = Checksum(data.data(), data.size());
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    return p;
  }

  // Reads a packet the calculator sends: its four head bytes, and for VAR, DATA and SKIP its data
  // and checksum word. sum_ok says whether the checksum matched.
  struct Got {
    uint8_t machine = 0, command = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;
    bool sum_ok = true;
  };
  Got GetPacket() {
    Got g;
    const auto head = Get(4);
    g.machine = head[0];
    g.command = head[1];
    g.length = static_cast<uint16_t>(head[2] | head[3] << 8);
    if (g.command == VAR || g.command == DATA || g.command == SKIP) {
      g.data = Get(g.length);
      const auto sum = Get(2);
      g.sum_ok = static_cast<uint16_t>(sum[0] | sum[1] << 8) == Checksum(g.data.data(), g.data.size());
    }
    return g;
  }

 private:
  char path_[80] = ".";
  VirtualCablePort port_;
  HeadlessBackend backend_;
  std::unique_ptr<TTDlg> dlg_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace lp::test
