#pragma once
// A calculator that answers the PC's driver on the same thread: a Port whose input follows the
// handshake as a calculator would, one step each time the driver reads, after `delay` reads of
// waiting. A bit counts as moved once it has been acknowledged. It records every value written and counts every read.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/port.h"

namespace lp::test {

class ScriptedCalcPort : public Port {
 public:
  std::vector<uint8_t> outs;      // every value the PC wrote
  long reads = 0;                 // every read of the input
  std::deque<uint8_t> to_send;    // bytes the calculator sends, first one first
  std::vector<uint8_t> received;  // bytes the calculator received whole
  int delay = 0;                  // reads that pass before each move of the calculator
  bool zero_as_both = false;      // send a 0 bit by pulling both wires

  void Out(uint16_t, uint8_t value) override {
    outs.push_back(value);
    pc_pulls_ = static_cast<uint8_t>(~value & 3);
    // A calculator watches the wires all the time: a release is seen even if the PC pulls again
    // before its next read.
    if (pc_pulls_ == 0) released_ = true;
  }

  uint8_t In(uint16_t) override {
    ++reads;
    if (wait_ > 0) --wait_;
    else
      while (Step() && wait_ == 0) {
      }
    return static_cast<uint8_t>(((Pulled() & kA) ? 0 : kLineA) | ((Pulled() & kB) ? 0 : kLineB));
  }

 private:
  static constexpr uint8_t kA = 1, kB = 2;
  enum class State { kIdle, kGotBit, kSendBit, kSentBit };

  uint8_t Pulled() const { return pc_pulls_ | calc_pulls_; }
  void Move(uint8_t pulls, State next) {
    calc_pulls_ = pulls;
    state_ = next;
    released_ = pc_pulls_ == 0;
    wait_ = delay;
  }

  // Makes the calculator's next move if the wires allow it; true if it moved.
  bool Step() {
    const State before = state_;
    switch (state_) {
      case State::kIdle:
        if (!to_send.empty() && pc_pulls_ == 0) {
          const bool one = (to_send.front() >> bit_) & 1;
          Move(one ? kA : (zero_as_both ? kA | kB : kB), State::kSendBit);
        } else if (pc_pulls_ == kA || pc_pulls_ == kB) {
          byte_ = static_cast<uint8_t>((byte_ >> 1) | (pc_pulls_ == kA ? 0x80 : 0));
          pc_line_ = pc_pulls_;
          Move(pc_pulls_ ^ (kA | kB), State::kGotBit);
          if (++bit_ == 8) {
            received.push_back(byte_);
            bit_ = 0;
          }
        }
        break;
      case State::kGotBit:  // the PC lets go of its line: the bit is done
        if ((pc_pulls_ & pc_line_) == 0 || released_) Move(0, State::kIdle);
        break;
      case State::kSendBit:  // the PC acknowledges: let go
        if (pc_pulls_ != 0) {
          Move(0, State::kSentBit);
          if (++bit_ == 8) {
            to_send.pop_front();
            bit_ = 0;
          }
        }
        break;
      case State::kSentBit:  // the PC releases its acknowledgement: next bit
        if (released_) Move(0, State::kIdle);
        break;
    }
    return state_ != before;
  }

  uint8_t pc_pulls_ = 0;
  uint8_t calc_pulls_ = 0;
  uint8_t pc_line_ = 0;
  uint8_t byte_ = 0;
  int bit_ = 0;
  int wait_ = 0;
  bool released_ = true;
  State state_ = State::kIdle;
};

}  // namespace lp::test
