// Stand-ins for the transfers until they are built; each is replaced by its transfer.

#include "ui/ttdlg.h"

namespace lp {

// Replaced by the receive.
void TTDlg::IDRecv(TMessage&) {}
// Replaced by the screen capture.
void TTDlg::IDSend(TMessage&) {}
// Replaced by the send of a file's variables.
void TTDlg::SendFile() {}

}  // namespace lp
