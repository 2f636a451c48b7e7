#pragma once
// The calculator's memory and variable files: loading every variable of a file, and saving a
// variable as a file of its own.

#include <string>
#include <vector>

#include "calc/model.h"
#include "calc/variable.h"

namespace lp {

// Every variable of the file at path, a backup with all its blocks. False with error (naming
// the file and the reason) when it cannot be read or holds no variable. A file for another model
// loads all the same; warning then says so.
bool LoadVariableFile(const CalcModel& model, const std::string& path, std::vector<Variable>& out,
                      std::string& error, std::string* warning = nullptr);

// Writes v as a variable file of this model into dir, named by VariableFileName; the path written
// goes to path. False with error (naming the file and the reason) on failure.
bool SaveVariableFile(const CalcModel& model, const Variable& v, const std::string& dir, std::string& path,
                      std::string& error);

}  // namespace lp
