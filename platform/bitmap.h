#pragma once
// Monochrome bitmaps for the clipboard: made from a description, then handed to the clipboard
// (which then owns them) or deleted.

#include <cstdint>

namespace lp {

// The description of a bitmap: rows of bmWidthBytes bytes from the top, the leftmost pixel in the
// highest bit.
struct BITMAP {
  int16_t bmType;
  int16_t bmWidth;
  int16_t bmHeight;
  int16_t bmWidthBytes;
  uint8_t bmPlanes;
  uint8_t bmBitsPixel;
  const void* bmBits;
};

struct Bitmap;
using HBITMAP = Bitmap*;

// A bitmap holding a copy of bm's bits; nullptr when bm describes none this platform can make (only
// one plane of one bit per pixel).
HBITMAP CreateBitmapIndirect(const BITMAP& bm);
void DeleteObject(HBITMAP bitmap);

// Puts bitmap on the clipboard in place of everything there; the clipboard then owns it. False
// (and the bitmap still the caller's) when the clipboard cannot be had.
bool SetClipboardBitmap(HBITMAP bitmap);

}  // namespace lp
