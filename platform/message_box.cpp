#include "platform/message_box.h"

#include "platform/window_backend.h"

namespace lp {

int MessageBox(HWND owner, const char* text, const char* title, unsigned style) {
  return Backend().ShowMessageBox(owner, text ? text : "", title ? title : "", style,
                                  BoxKind::kPlatform);
}

int BWCCMessageBox(HWND owner, const char* text, const char* title, unsigned style) {
  return Backend().ShowMessageBox(owner, text ? text : "", title ? title : "", style,
                                  BoxKind::kProgram);
}

}  // namespace lp
