#pragma once
// Screens from image files through Qt, for the linkpad-calc program only.

#include <string>

#include "calc/screen.h"

namespace lp {

// An image of exactly width × 64 pixels; a pixel darker than mid-grey is dark.
bool LoadPngScreen(const std::string& path, int width, Screen& out, std::string& error);

}  // namespace lp
