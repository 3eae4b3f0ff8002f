#include "base/printable.hpp"

#include <cstdint>
#include <cstdio>

namespace dacfg {

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// the start of `s`, or 0.
std::size_t PrintableSequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b0 = byte(0);
  if (b0 >= 0x20 && b0 < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, cp = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, cp = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls
  return length;
}

}  // namespace

std::string Printable(std::string_view bytes, bool keep_line_feeds) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (keep_line_feeds && bytes[0] == '\n') {
      out += '\n';
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t n = PrintableSequence(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<std::uint8_t>(bytes[0]));
    out += escaped;
    bytes.remove_prefix(1);
  }
  return out;
}

}  // namespace dacfg
