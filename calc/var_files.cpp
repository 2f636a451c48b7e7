#include "calc/var_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "varfile/format.h"

namespace lp {

bool LoadVariableFile(const CalcModel& model, const std::string& path, std::vector<Variable>& out,
                      std::string& error, std::string* warning) {
  const VarFileRead read = ReadVarFile(path);
  if (!read.ok()) {
    error = read.error;
    return false;
  }
  if (read.file.entries.empty()) {
    error = path + " holds no variable.";
    return false;
  }
  if (warning && read.file.pc2ti != model.from_pc) {
    *warning = path + " is a " + read.file.signature + " file; loaded into the TI-" + std::to_string(model.number) +
               " as it is.";
  }
  for (const VarEntry& e : read.file.entries) out.push_back({e.header, e.blocks});
  return true;
}

bool SaveVariableFile(const CalcModel& model, const Variable& v, const std::string& dir, std::string& path,
                      std::string& error) {
  VarEntry entry;
  entry.header = v.header;
  entry.blocks = v.blocks;
  const std::vector<uint8_t> bytes = BuildVarFile(model.from_pc, {entry});
  path = (dir.empty() ? std::string(".") : dir) + "/" + VariableFileName(model, v);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    error = "Cannot write " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  return true;
}

}  // namespace lp
