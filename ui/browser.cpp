// The file and directory browser of the main dialog: the listing, the clicks in both lists, the
// typing in the file-name edit, and command 1's decision between listing and accepting a name.

#include <cstring>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dirlist.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "ui/ids.h"
#include "ui/path_names.h"
#include "ui/ttdlg.h"

namespace lp {
namespace {

bool EndsWith(const char* text, char c) {
  const size_t n = std::strlen(text);
  return n > 0 && text[n - 1] == c;
}

}  // namespace

int TTDlg::UpdateListBoxes() {
  char path[80];
  CopyText(path, PathName);
  if (!DlgDirList(HWindow, path, ID_FILELIST, ID_DIRPATH, 0)) return 0;
  char all[] = "*.*";
  DlgDirList(HWindow, all, ID_DIRLIST, 0, DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
  CopyText(FileSpec, GetFileName(PathName));
  CopyText(PathName, FileSpec);
  UpdateFileName();
  return 1;
}

void TTDlg::UpdateFileName() {
  AnsiLower(PathName);
  SetDlgItemText(HWindow, ID_FILENAME, PathName);
  SendDlgItemMessage(HWindow, ID_FILENAME, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

void TTDlg::SelectFileName() {
  SendDlgItemMessage(HWindow, ID_FILENAME, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  SetFocus(GetDlgItem(HWindow, ID_FILENAME));
}

void TTDlg::HandleFName(TMessage& msg) {
  if (msg.LParamHi() != EN_CHANGE) return;
  const bool typed = SendDlgItemMessage(HWindow, ID_FILENAME, WM_GETTEXTLENGTH, 0, 0) != 0;
  EnableWindow(GetDlgItem(HWindow, IDOK), typed);
}

void TTDlg::HandleFList(TMessage& msg) {
  switch (msg.LParamHi()) {
    case LBN_SELCHANGE:
    case LBN_DBLCLK:
      DlgDirSelect(HWindow, PathName, ID_FILELIST);
      UpdateFileName();
      if (msg.LParamHi() != LBN_DBLCLK) break;
      if (MulSending) SendModeSend();
      else SingleSend();
      break;
    case LBN_KILLFOCUS:
      SendDlgItemMessage(HWindow, ID_FILELIST, LB_SETCURSEL, static_cast<uint16_t>(-1), 0);
      break;
    default:
      break;
  }
}

void TTDlg::HandleDList(TMessage& msg) {
  switch (msg.LParamHi()) {
    case LBN_SELCHANGE:
    case LBN_DBLCLK:
      DlgDirSelect(HWindow, PathName, ID_DIRLIST);
      AppendText(PathName, FileSpec);
      if (msg.LParamHi() == LBN_SELCHANGE) UpdateFileName();
      else UpdateListBoxes();
      break;
    case LBN_KILLFOCUS:
      SendDlgItemMessage(HWindow, ID_DIRLIST, LB_SETCURSEL, static_cast<uint16_t>(-1), 0);
      break;
    default:
      break;
  }
}

int TTDlg::CanClose() {
  GetDlgItemText(HWindow, ID_FILENAME, PathName, sizeof PathName);
  const size_t typed = std::strlen(PathName);
  if (typed >= 2 && std::strcmp(PathName + typed - 2, "..") == 0) AppendText(PathName, "/");

  OFSTRUCT parsed;
  if (OpenFile(PathName, parsed, OF_PARSE) == HFILE_ERROR) {
    MessageBeep(0);
    SelectFileName();
    return 0;
  }
  const size_t PathLen = CopyText(PathName, parsed.szPathName);

  if (EndsWith(PathName, '/') || HasWildCards(PathName) ||
      GetFocus() == GetDlgItem(HWindow, ID_DIRLIST)) {
    if (EndsWith(PathName, '/')) AppendText(PathName, FileSpec);
    if (!UpdateListBoxes()) {
      MessageBeep(0);
      SelectFileName();
    }
    return 0;
  }

  // A directory? Then it is listed with the filter as it is.
  AppendText(PathName, "/");
  AppendText(PathName, FileSpec);
  if (UpdateListBoxes()) return 0;

  // A file name.
  PathName[PathLen] = '\0';
  if (*GetExtension(PathName) == '\0') AppendText(PathName, Extension);
  CopyText(FilePath, 80, PathName);
  AnsiLower(FilePath);
  return 1;
}

}  // namespace lp
