#include "platform/cursor.h"

namespace lp {

HCURSOR LoadCursor(const void*, int id) { return id == IDC_WAIT ? kWaitCursor : kArrowCursor; }

HCURSOR SetCursor(HCURSOR cursor) { return Backend().SetCursorShape(cursor); }

void MessageBeep(unsigned) { Backend().Beep(); }

}  // namespace lp
