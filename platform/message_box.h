#pragma once
// Modal message boxes: the platform's own (the program titles it "Error") and the one with the
// program's look (titled "Linkpad"). Both run their own loop until closed.

#include "platform/window.h"

namespace lp {

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBox(HWND owner, const char* text, const char* title, unsigned style);
int BWCCMessageBox(HWND owner, const char* text, const char* title, unsigned style);

}  // namespace lp
