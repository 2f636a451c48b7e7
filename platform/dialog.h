#pragma once
// The dialog layer: the base of the program's one dialog and the message record of its responses.

#include <cstdint>

namespace lp {

class Window;          // a window or control as a backend realises it
using HWND = Window*;  // nullptr: no window

// The message record of a response: for a notification from a control, LParam carries the
// control's window in its low word and the notification code in its high word.
struct TMessage {
  uint16_t WParam = 0;
  uint32_t LParam = 0;
  uint16_t LParamLo() const { return static_cast<uint16_t>(LParam & 0xFFFF); }
  uint16_t LParamHi() const { return static_cast<uint16_t>(LParam >> 16); }
};

// A dialog built from a template; its window exists once a backend has created it.
class TDialog {
 public:
  TDialog(TDialog* parent, const char* templateName) : Parent(parent), TemplateName(templateName) {}
  virtual ~TDialog() = default;
  TDialog(const TDialog&) = delete;
  TDialog& operator=(const TDialog&) = delete;

  // Called once the window and its controls exist, before the window is shown.
  virtual void SetupWindow() {}
  // Asked before command 1 closes the dialog; nonzero lets it close.
  virtual int CanClose() { return 1; }

  TDialog* Parent;
  const char* TemplateName;
  HWND HWindow = nullptr;
};

}  // namespace lp
