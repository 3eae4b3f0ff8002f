/*
 * Maps each UTF-8 sequence to its code-page-437 byte through a reverse table built once, on the
 * first call; a sequence with no entry becomes one '?'.
 */
#include "console/cp437.hpp"

#include <map>

namespace dacfg {

std::string FromUtf8(std::string_view utf8) {
  static const std::map<std::string_view, char> bytes = [] {
    std::map<std::string_view, char> m;
    // Counting down lets the lowest byte win where several share a glyph.
    for (int b = 255; b >= 1; --b)
      m[kCp437Utf8[static_cast<std::size_t>(b)]] = static_cast<char>(b);
    m[" "] = ' ';  // the blank, not byte 0, which shows as one too
    return m;
  }();
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const auto it = bytes.find(utf8.substr(i, len));
    out.push_back(it == bytes.end() ? '?' : it->second);
    i += len;
  }
  return out;
}

}  // namespace dacfg
