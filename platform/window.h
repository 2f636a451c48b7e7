#pragma once
// A window or a control as a backend realises it. Backends derive their own records from it.

namespace lp {

struct ControlTemplate;
class TDialog;

class Window {
 public:
  virtual ~Window() = default;
  int id = -1;                               // the control id; -1 for a dialog or an unnamed control
  const ControlTemplate* control = nullptr;  // the template entry of a control; nullptr for a dialog
  TDialog* dialog = nullptr;                 // the dialog this window is, or belongs to
};

using HWND = Window*;  // nullptr: no window

}  // namespace lp
