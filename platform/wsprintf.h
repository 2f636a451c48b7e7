#pragma once
// Formatted text into a fixed buffer: %s, %d (signed decimal), %u, %X and %x (hexadecimal without
// leading zeros), %c and %%, with an optional "l" and an optional width (a leading 0 pads with
// zeros, a leading - pads on the right). The text is cut to the buffer's size less one.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace lp {

// One value for a conversion: a string or an integer.
struct FormatArg {
  FormatArg(const char* s) : text(s), is_text(true) {}
  FormatArg(char* s) : text(s), is_text(true) {}
  FormatArg(const unsigned char* s) : text(reinterpret_cast<const char*>(s)), is_text(true) {}
  FormatArg(unsigned char* s) : text(reinterpret_cast<const char*>(s)), is_text(true) {}
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  FormatArg(T v) : number(static_cast<long long>(v)) {}

  const char* text = nullptr;
  long long number = 0;
  bool is_text = false;
};

// Formats into out (size bytes); returns the length of the text stored.
int FormatText(char* out, size_t size, const char* format, std::initializer_list<FormatArg> args);

template <size_t N, class... Args>
int wsprintf(char (&out)[N], const char* format, Args... args) {
  return FormatText(out, N, format, {FormatArg(args)...});
}
template <size_t N, class... Args>
int wsprintf(unsigned char (&out)[N], const char* format, Args... args) {
  return FormatText(reinterpret_cast<char*>(out), N, format, {FormatArg(args)...});
}

}  // namespace lp
