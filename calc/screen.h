#pragma once
// The calculator's display: 64 rows of 96 or 128 pixels, one bit per pixel, row by row from the
// top, the most significant bit of each byte leftmost, a set bit dark. This is also the image the
// calculator sends for the screen request.

#include <cstdint>
#include <string>
#include <vector>

namespace lp {

class Screen {
 public:
  static constexpr int kHeight = 64;
  explicit Screen(int width = 96) : width_(width), bytes_(static_cast<size_t>(width / 8 * kHeight)) {}

  int width() const { return width_; }
  int height() const { return kHeight; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  bool Dark(int x, int y) const { return bytes_[Index(x, y)] & Bit(x); }
  void Set(int x, int y, bool dark);

  // The built-in picture: a frame, a diagonal and the words "LINKPAD TI-8x" in blocky letters.
  static Screen TestPicture(int width, int model_number);
  // A binary PBM (P4) of exactly width × 64 pixels; false with error (naming the file) otherwise.
  static bool LoadPbm(const std::string& path, int width, Screen& out, std::string& error);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y * (width_ / 8) + x / 8); }
  static uint8_t Bit(int x) { return static_cast<uint8_t>(0x80 >> (x % 8)); }

  int width_;
  std::vector<uint8_t> bytes_;
};

}  // namespace lp
