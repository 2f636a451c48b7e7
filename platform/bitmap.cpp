#include "platform/bitmap.h"

#include <cstring>
#include <vector>

#include "platform/clipboard.h"

namespace lp {

struct Bitmap {
  int width, height, bytes_per_row;
  std::vector<uint8_t> bits;
};

HBITMAP CreateBitmapIndirect(const BITMAP& bm) {
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 1 || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
      bm.bmWidthBytes * 8 < bm.bmWidth || !bm.bmBits) {
    return nullptr;
  }
  auto* bitmap = new Bitmap{bm.bmWidth, bm.bmHeight, bm.bmWidthBytes, {}};
  const auto* bits = static_cast<const uint8_t*>(bm.bmBits);
  bitmap->bits.assign(bits, bits + static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
  return bitmap;
}

void DeleteObject(HBITMAP bitmap) { delete bitmap; }

bool SetClipboardBitmap(HBITMAP bitmap) {
  if (!SetClipboardBitmap(bitmap->width, bitmap->height, bitmap->bytes_per_row, bitmap->bits.data())) return false;
  delete bitmap;  // the clipboard keeps its own copy of the picture
  return true;
}

}  // namespace lp
