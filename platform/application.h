#pragma once
// The application object: makes the main window, runs the message loop until the main window is
// destroyed, and runs modal dialogs.

#include <memory>

#include "platform/dialog.h"

namespace lp {

class TApplication {
 public:
  explicit TApplication(const char* name = nullptr);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // InitMainWindow, then the main window is created (SetupWindow runs) and shown, then the loop
  // runs until the main window is destroyed. Returns Status: 0 after a normal run, -1 when the main
  // window could not be made.
  int Run();
  // Creates the main window object and stores it in MainWindow.
  virtual void InitMainWindow() {}
  // Runs dlg modally and returns its result.
  int ExecDialog(TDialog* dlg);

  const char* Name;
  std::unique_ptr<TDialog> MainWindow;
  int Status = 0;
};

// The application object that is running; a quiet stand-in while none is.
TApplication* GetApplicationObject();

}  // namespace lp
