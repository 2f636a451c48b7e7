#include "platform/headless/headless_backend.h"

namespace lp {

HeadlessBackend::HeadlessBackend() { SetEventPump(this); }
HeadlessBackend::~HeadlessBackend() { SetEventPump(nullptr); }

bool HeadlessBackend::PeekMessage(MSG& msg) {
  ++pump_steps;
  if (!pump_hook) return false;
  msg.message = 1;
  return true;
}

void HeadlessBackend::DispatchMessage(const MSG&) {
  if (pump_hook) pump_hook();
}

}  // namespace lp
