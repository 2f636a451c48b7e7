#include "platform/clipboard.h"

#include "platform/window_backend.h"

namespace lp {

bool SetClipboardBitmap(int width, int height, int bytesPerRow, const uint8_t* bits) {
  if (width <= 0 || height <= 0 || bytesPerRow * 8 < width || !bits) return false;
  return Backend().SetClipboardMonoImage(width, height, bytesPerRow, bits);
}

}  // namespace lp
