#pragma once
// A variable in the calculator's memory: its header exactly as it travels in VAR, and its data
// blocks exactly as they travel in DATA (one, or three or four for a backup).

#include <cstdint>
#include <string>
#include <vector>

#include "calc/model.h"

namespace lp {

struct Variable {
  std::vector<uint8_t> header;
  std::vector<std::vector<uint8_t>> blocks;

  uint8_t type() const { return header.size() > 2 ? header[2] : 0; }
  size_t data_size() const;
};

// The name as the user reads it: printable characters as they are, others as \xNN; "backup" for
// a backup.
std::string DisplayName(const CalcModel& model, const Variable& v);
// "real", "program", ..., or "type 0xNN".
std::string TypeName(const CalcModel& model, uint8_t type);
// A file name for the variable: its name made safe for a file system, and an extension of the
// model and type ("A.83N", "ROMDump.86P", "backup.82B").
std::string VariableFileName(const CalcModel& model, const Variable& v);
// One line for a list or an event: "'A' (real, 9 bytes)".
std::string Describe(const CalcModel& model, const Variable& v);

}  // namespace lp
