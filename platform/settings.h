#pragma once
// The program's settings file, in the place of WIN.INI: $LINKPAD_INI when set, else
// $XDG_CONFIG_HOME/linkpad/win.ini (~/.config/linkpad/win.ini). Sections "[name]", lines "key=value",
// comments after ";" or "#"; section and key names match without regard to case. Only read.

#include <string>

namespace lp {

// Where the settings are read from.
std::string SettingsPath();

// The value of key in section as an integer, read as the classic reader reads it: an optional sign
// and the leading digits (no digits: 0); default when the section, the key or the file is missing.
int GetProfileInt(const char* section, const char* key, int defaultValue);
// The value of key in section with the blanks around it removed; default when missing.
std::string GetProfileString(const char* section, const char* key, const char* defaultValue);

// The integer of a value as GetProfileInt takes it.
int ProfileIntOf(const std::string& value);

}  // namespace lp
