#include "ui/ttapp.h"

#include <memory>

#include "ui/path_names.h"
#include "ui/ttdlg.h"

namespace lp {

char* TTApp::FileName() {
  static char name[80];
  return name;
}

void TTApp::InitMainWindow() {
  CopyText(FileName(), 80, "*.8??");
  MainWindow = std::make_unique<TTDlg>(FileName());
}

}  // namespace lp
