// SPDX-License-Identifier: MIT
#include "base/printable.hpp"

#include <cstdint>
#include <cstdio>

#include "base/utf8.hpp"

namespace dacfg {

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// the start of `s`, or 0.
std::size_t PrintableSequence(std::string_view s) {
  const Utf8Char c = DecodeUtf8(s);
  if (c.kind != Utf8Char::Kind::kCharacter) return 0;
  const char32_t cp = c.code_point;
  if (cp < 0x20 || cp == 0x7F) return 0;   // C0 controls, DEL
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls
  return c.length;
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
