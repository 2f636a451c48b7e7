#include "ui/ttdlg.h"

namespace lp {

TTDlg::TTDlg(char* filePath)
    : TDialog(nullptr, "SEND_DLG"),
      FilePath(filePath),
      PathName{},
      Extension{},
      FileSpec{},
      Data{},
      Buf{},
      fInfo{},
      LoopMsg{},
      fname{},
      tmp{} {}

}  // namespace lp
