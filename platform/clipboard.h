#pragma once
// The clipboard entry of the screen capture.

#include <cstdint>

namespace lp {

// Puts a 1-bit image on the clipboard: width × height pixels, rows of bytesPerRow bytes from the
// top, the leftmost pixel in the highest bit; a 0 bit is black, a 1 bit white. False when the
// clipboard cannot be had.
bool SetClipboardBitmap(int width, int height, int bytesPerRow, const uint8_t* bits);

}  // namespace lp
