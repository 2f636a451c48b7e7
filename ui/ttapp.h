#pragma once
// The application object of the program: its main window is the one TTDlg.

#include "platform/application.h"

namespace lp {

class TTApp : public TApplication {
 public:
  explicit TTApp(const char* name = nullptr) : TApplication(name) {}
  ~TTApp() override = default;
  // Creates the TTDlg with the start-up filter "*.8??".
  void InitMainWindow() override;

  // The buffer the main dialog lists first and that receives the accepted file name; it outlives
  // the dialog.
  static char* FileName();
};

}  // namespace lp
