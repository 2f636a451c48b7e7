#pragma once
// The headless windowing backend, for tests: no display, everything observable.

#include <functional>

#include "platform/pump.h"

namespace lp {

class HeadlessBackend : public EventPump {
 public:
  // Installs this backend as the event pump for its lifetime.
  HeadlessBackend();
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Runs at every pump step, as a pending message would: this is how a test presses Stop in the
  // middle of a wait.
  std::function<void()> pump_hook;
  // How many pump steps have been taken.
  long pump_steps = 0;

  bool PeekMessage(MSG& msg) override;
  void DispatchMessage(const MSG& msg) override;
};

}  // namespace lp
