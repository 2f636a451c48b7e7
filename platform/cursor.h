#pragma once
// The mouse cursor and the warning beep.

#include "platform/window_backend.h"

namespace lp {

constexpr int IDC_ARROW = 32512;
constexpr int IDC_WAIT = 32514;

// The cursor of a standard id (the instance is unused: only the standard cursors exist).
HCURSOR LoadCursor(const void* instance, int id);
// Shows cursor; returns the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
// The standard warning beep (type 0).
void MessageBeep(unsigned type);

}  // namespace lp
