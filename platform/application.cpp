#include "platform/application.h"

#include <cstdio>

#include "platform/window_backend.h"

namespace lp {
namespace {
TApplication* running = nullptr;
}  // namespace

TApplication::TApplication(const char* name) : Name(name) {
  if (!running) running = this;
}

TApplication::~TApplication() {
  MainWindow.reset();
  if (running == this) running = nullptr;
}

int TApplication::Run() {
  InitMainWindow();
  if (!MainWindow || !MainWindow->Create()) {
    std::fprintf(stderr, "linkpad: the main window could not be created\n");
    Status = -1;
    return Status;
  }
  if (!MainWindow->IsDestroyed()) {
    Backend().ShowWindow(MainWindow->HWindow);
    Backend().RunLoop(MainWindow->HWindow);
  }
  MainWindow.reset();
  return Status;
}

int TApplication::ExecDialog(TDialog* dlg) {
  const DialogTemplate* tmpl = dlg ? FindDialogTemplate(dlg->TemplateName) : nullptr;
  if (!tmpl) return -1;
  dlg->IsModal = true;
  return Backend().ExecModal(*dlg, *tmpl);
}

TApplication* GetApplicationObject() {
  if (running) return running;
  static TApplication* stand_in = [] {
    static TApplication app("stand-in");
    running = nullptr;  // the stand-in never counts as the running application
    return &app;
  }();
  return stand_in;
}

}  // namespace lp
