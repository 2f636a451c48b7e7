#include "calc/byte_link.h"

#include <thread>

namespace lp {
namespace {

// A wait spins at first, for the quick answers inside a byte, then yields and finally sleeps in
// short steps, so that an idle calculator does not hold a processor.
constexpr long kSpins = 4000;
constexpr int kYields = 2000;
constexpr auto kNap = std::chrono::microseconds(50);

}  // namespace

template <class Ready>
bool CalcByteLink::WaitFor(Ready ready, Duration timeout, const char* what, int bit) {
  if (ready(lines_.Pulled())) return true;
  const auto start = std::chrono::steady_clock::now();
  for (long n = 0;; ++n) {
    if (ready(lines_.Pulled())) return true;
    if (n < kSpins) continue;
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
      cancelled_ = true;
      failure_ = std::string("cancelled while waiting for ") + what;
      return false;
    }
    if (timeout != Duration::max() && std::chrono::steady_clock::now() - start >= timeout) {
      failure_ = std::string("timed out waiting for ") + what + " (bit " + std::to_string(bit) + ")";
      return false;
    }
    if (n < kSpins + kYields) std::this_thread::yield();
    else std::this_thread::sleep_for(kNap);
  }
}

void CalcByteLink::Move(uint8_t pulls) {
  if (move_delay_ != Duration::zero()) {
    const auto until = std::chrono::steady_clock::now() + move_delay_;
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  lines_.Pull(pulls);
}

bool CalcByteLink::AwaitStart(Duration timeout) {
  cancelled_ = false;
  return WaitFor([](uint8_t p) { return (p & (kPullsA | kPullsB)) != 0; }, timeout,
                 "the PC to start a byte", 0);
}

bool CalcByteLink::Send(uint8_t byte, Duration first_bit_timeout) {
  cancelled_ = false;
  for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
    // A 1 pulls line A, a 0 line B; the PC acknowledges on the other line.
    const uint8_t own = (byte & 1) ? kPullsA : kPullsB;
    const uint8_t other = own ^ (kPullsA | kPullsB);
    Move(own);
    const Duration wait = (bit == 0 && first_bit_timeout != Duration::zero()) ? first_bit_timeout : timeout_;
    if (!WaitFor([other](uint8_t p) { return (p & other) != 0; }, wait,
                 "the PC to acknowledge a bit", bit)) {
      Release();
      return false;
    }
    Move(0);
    if (!WaitFor([other](uint8_t p) { return (p & other) == 0; }, timeout_,
                 "the PC to release its acknowledgement", bit)) {
      return false;
    }
  }
  return true;
}

bool CalcByteLink::Receive(uint8_t& byte, Duration first_bit_timeout) {
  cancelled_ = false;
  uint8_t data = 0;
  for (int bit = 0; bit < 8; ++bit) {
    uint8_t pulled = 0;
    const Duration wait = (bit == 0 && first_bit_timeout != Duration::zero()) ? first_bit_timeout : timeout_;
    if (!WaitFor([&pulled](uint8_t p) { return (pulled = p & (kPullsA | kPullsB)) != 0; }, wait,
                 bit == 0 ? "the PC to start a byte" : "the PC's next bit", bit)) {
      return false;
    }
    // Line A alone is a 1; line B, or both, a 0. Acknowledge on the other line until the PC lets
    // go of its own.
    const bool one = pulled == kPullsA;
    data = static_cast<uint8_t>((data >> 1) | (one ? 0x80 : 0));
    const uint8_t pc_line = one ? kPullsA : kPullsB;
    Move(one ? kPullsB : kPullsA);
    if (!WaitFor([pc_line](uint8_t p) { return (p & pc_line) == 0; }, timeout_,
                 "the PC to release its line", bit)) {
      Release();
      return false;
    }
    Move(0);
  }
  byte = data;
  return true;
}

}  // namespace lp
