#pragma once
// File access under the names the transfers use: OpenFile, _lread, _lwrite, _llseek, _lclose.
// Names are relative to the current directory; "/" separates.

#include <cstdint>

namespace lp {

using HFILE = int16_t;
constexpr HFILE HFILE_ERROR = -1;

// Filled by OpenFile: the fully qualified path of the file opened, or of the name parsed.
struct OFSTRUCT {
  char szPathName[4096];
};

constexpr uint16_t OF_READ = 0x0000;
constexpr uint16_t OF_READWRITE = 0x0002;
constexpr uint16_t OF_PARSE = 0x0100;
constexpr uint16_t OF_CREATE = 0x1000;
constexpr uint16_t OF_EXIST = 0x4000;

HFILE OpenFile(const char* name, OFSTRUCT& info, uint16_t mode);
uint16_t _lread(HFILE fd, void* buf, uint16_t count);
uint16_t _lwrite(HFILE fd, const void* buf, uint16_t count);
int32_t _llseek(HFILE fd, int32_t offset, int origin);
HFILE _lclose(HFILE fd);

}  // namespace lp
