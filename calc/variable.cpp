#include "calc/variable.h"

#include <cstdio>

namespace lp {
namespace {

struct TypeInfo {
  uint8_t type;
  const char* name;
  char ext;
};

// TI-82 and TI-83.
constexpr TypeInfo kSmall[] = {
    {0x00, "real", 'N'},    {0x01, "list", 'L'},       {0x02, "matrix", 'M'}, {0x03, "equation", 'Y'},
    {0x04, "string", 'S'},  {0x05, "program", 'P'},    {0x06, "protected program", 'P'},
    {0x07, "picture", 'I'}, {0x08, "graph database", 'G'}, {0x0B, "window settings", 'W'},
    {0x0C, "complex", 'C'}, {0x0D, "complex list", 'L'}, {0x0F, "window settings", 'W'},
};
// TI-85 and TI-86.
constexpr TypeInfo kLarge[] = {
    {0x00, "real", 'N'},           {0x01, "complex", 'C'},        {0x02, "real vector", 'V'},
    {0x03, "complex vector", 'V'}, {0x04, "real list", 'L'},      {0x05, "complex list", 'L'},
    {0x06, "real matrix", 'M'},    {0x07, "complex matrix", 'M'}, {0x08, "real constant", 'K'},
    {0x09, "complex constant", 'K'}, {0x0A, "equation", 'E'},     {0x0C, "string", 'S'},
    {0x0D, "graph database", 'D'}, {0x0E, "graph database", 'D'}, {0x0F, "graph database", 'D'},
    {0x10, "graph database", 'D'}, {0x11, "picture", 'I'},        {0x12, "program", 'P'},
};

const TypeInfo* Lookup(const CalcModel& model, uint8_t type) {
  if (model.long_names()) {
    for (const auto& t : kLarge) if (t.type == type) return &t;
  } else {
    for (const auto& t : kSmall) if (t.type == type) return &t;
  }
  return nullptr;
}

// The raw name bytes of the header.
std::string RawName(const CalcModel& model, const Variable& v) {
  const auto& h = v.header;
  std::string name;
  if (model.long_names()) {
    if (h.size() < 4) return name;
    for (size_t k = 4; k < h.size() && k < 4 + size_t{h[3]}; ++k) name += static_cast<char>(h[k]);
  } else {
    for (size_t k = 3; k < h.size() && k < 11 && h[k] != 0; ++k) name += static_cast<char>(h[k]);
  }
  return name;
}

}  // namespace

size_t Variable::data_size() const {
  size_t n = 0;
  for (const auto& b : blocks) n += b.size();
  return n;
}

std::string DisplayName(const CalcModel& model, const Variable& v) {
  if (model.IsBackup(v.type())) return "backup";
  std::string shown;
  for (char c : RawName(model, v)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      shown += c;
    } else {
      char hex[6];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      shown += hex;
    }
  }
  return shown;
}

std::string TypeName(const CalcModel& model, uint8_t type) {
  if (model.IsBackup(type)) return "backup";
  if (const TypeInfo* t = Lookup(model, type)) return t->name;
  char hex[12];
  std::snprintf(hex, sizeof hex, "type 0x%02X", type);
  return hex;
}

std::string VariableFileName(const CalcModel& model, const Variable& v) {
  std::string base;
  char ext = '_';
  if (model.IsBackup(v.type())) {
    base = "backup";
    ext = 'B';
  } else {
    for (char c : RawName(model, v)) {
      const auto u = static_cast<unsigned char>(c);
      const bool safe = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '-';
      base += safe ? c : '_';
    }
    if (base.empty()) base = "unnamed";
    if (const TypeInfo* t = Lookup(model, v.type())) ext = t->ext;
  }
  return base + "." + std::to_string(model.number) + ext;
}

std::string Describe(const CalcModel& model, const Variable& v) {
  return "'" + DisplayName(model, v) + "' (" + TypeName(model, v.type()) + ", " + std::to_string(v.data_size()) +
         " bytes)";
}

}  // namespace lp
