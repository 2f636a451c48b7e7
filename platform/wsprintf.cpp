#include "platform/wsprintf.h"

#include <string>

namespace lp {
namespace {

std::string Digits(unsigned long long v, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v % base]);
    v /= base;
  } while (v);
  return s;
}

}  // namespace

int FormatText(char* out, size_t size, const char* format, std::initializer_list<FormatArg> args) {
  if (!out || size == 0) return 0;
  std::string text;
  const FormatArg* arg = args.begin();
  auto next = [&]() -> const FormatArg* { return arg != args.end() ? arg++ : nullptr; };

  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      text += '%';
      continue;
    }
    bool left = false, zeros = false;
    for (; *p == '-' || *p == '0'; ++p) (*p == '-' ? left : zeros) = true;
    size_t width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + static_cast<size_t>(*p - '0');
    if (*p == 'l') ++p;
    if (!*p) break;

    const FormatArg* a = next();
    std::string piece;
    switch (*p) {
      case 's':
        piece = (a && a->is_text && a->text) ? a->text : "";
        zeros = false;
        break;
      case 'c':
        if (a && !a->is_text) piece = std::string(1, static_cast<char>(a->number));
        zeros = false;
        break;
      case 'd':
      case 'i': {
        const long long v = a && !a->is_text ? a->number : 0;
        piece = Digits(v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v, 10, false);
        if (v < 0) piece.insert(0, "-");
        break;
      }
      case 'u':
        piece = Digits(static_cast<uint32_t>(a && !a->is_text ? a->number : 0), 10, false);
        break;
      case 'X':
      case 'x':
        piece = Digits(static_cast<uint32_t>(a && !a->is_text ? a->number : 0), 16, *p == 'X');
        break;
      default:
        piece = std::string("%") + *p;
        break;
    }
    if (piece.size() < width) {
      const size_t pad = width - piece.size();
      if (left) piece.append(pad, ' ');
      else if (zeros) piece.insert(piece[0] == '-' ? 1 : 0, pad, '0');
      else piece.insert(0, pad, ' ');
    }
    text += piece;
  }

  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(out, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace lp
