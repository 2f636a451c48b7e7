#include "platform/pump.h"

namespace lp {
namespace {
class IdlePump final : public EventPump {
 public:
  bool PeekMessage(MSG&) override { return false; }
  void DispatchMessage(const MSG&) override {}
};
IdlePump idle_pump;
EventPump* active = &idle_pump;
}  // namespace

void SetEventPump(EventPump* pump) { active = pump ? pump : &idle_pump; }

void PumpStep(MSG& msg) {
  if (active->PeekMessage(msg)) active->DispatchMessage(msg);
}

}  // namespace lp
