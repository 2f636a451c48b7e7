#include "calc/screen.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lp {
namespace {

// Letters of 3 × 5 pixels, one row per entry, bit 2 leftmost.
struct Glyph {
  char c;
  uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'D', {6, 5, 5, 5, 6}}, {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}},
    {'L', {4, 4, 4, 4, 7}}, {'N', {5, 7, 7, 7, 5}}, {'P', {6, 5, 6, 4, 4}}, {'T', {7, 2, 2, 2, 2}},
    {'-', {0, 0, 7, 0, 0}}, {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 6, 5, 2}}, {'8', {2, 5, 2, 5, 2}},
};

// Draws text with each glyph pixel as a scale × scale block, from (x, y).
void DrawText(Screen& s, int x, int y, const std::string& text, int scale) {
  for (char c : text) {
    for (const Glyph& g : kGlyphs) {
      if (g.c != c) continue;
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (!(g.rows[row] & (4 >> col))) continue;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) s.Set(x + col * scale + dx, y + row * scale + dy, true);
          }
        }
      }
    }
    x += 4 * scale;
  }
}

// Skips whitespace and # comments in a PBM header, then reads a decimal number.
bool PbmNumber(const std::string& s, size_t& at, int& value) {
  for (;;) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    if (at < s.size() && s[at] == '#') {
      while (at < s.size() && s[at] != '\n') ++at;
      continue;
    }
    break;
  }
  if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return false;
  value = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && value < 100000) {
    value = value * 10 + (s[at++] - '0');
  }
  return true;
}

}  // namespace

void Screen::Set(int x, int y, bool dark) {
  if (x < 0 || y < 0 || x >= width_ || y >= kHeight) return;
  if (dark) bytes_[Index(x, y)] |= Bit(x);
  else bytes_[Index(x, y)] &= static_cast<uint8_t>(~Bit(x));
}

Screen Screen::TestPicture(int width, int model_number) {
  Screen s(width);
  for (int x = 0; x < width; ++x) {
    s.Set(x, 0, true);
    s.Set(x, kHeight - 1, true);
  }
  for (int y = 0; y < kHeight; ++y) {
    s.Set(0, y, true);
    s.Set(width - 1, y, true);
  }
  // The diagonal runs from the top left to the bottom right, under the text.
  for (int x = 0; x < width; ++x) s.Set(x, x * (kHeight - 1) / (width - 1), true);
  DrawText(s, 4, 4, "LINKPAD", 2);
  DrawText(s, 4, 44, "TI-" + std::to_string(model_number), 3);
  return s;
}

bool Screen::LoadPbm(const std::string& path, int width, Screen& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot read " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 2;
  int w = 0, h = 0;
  if (bytes.compare(0, 2, "P4") != 0 || !PbmNumber(bytes, at, w) || !PbmNumber(bytes, at, h) || at >= bytes.size()) {
    error = path + " is not a binary PBM (P4) image.";
    return false;
  }
  if (w != width || h != kHeight) {
    error = path + " is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; this calculator's screen is " +
            std::to_string(width) + " x " + std::to_string(kHeight) + ".";
    return false;
  }
  ++at;  // the one whitespace byte before the pixels
  Screen s(width);
  if (bytes.size() - at < s.bytes_.size()) {
    error = path + " ends before its last row of pixels.";
    return false;
  }
  // PBM rows are whole bytes, most significant bit leftmost, 1 dark: the screen's own layout.
  std::memcpy(s.bytes_.data(), bytes.data() + at, s.bytes_.size());
  out = std::move(s);
  return true;
}

}  // namespace lp
