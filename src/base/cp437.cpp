#include "base/cp437.hpp"

#include <algorithm>
#include <utility>

namespace dacfg {

namespace {

// Every glyph with its byte, sorted by the glyph: the one way back from a
// character to its byte, for the texts and the keyboard alike.
using ReverseEntry = std::pair<std::string_view, std::uint8_t>;

const std::array<ReverseEntry, 255>& ReverseMap() {
  static const std::array<ReverseEntry, 255> map = [] {
    std::array<ReverseEntry, 255> m{};
    // Byte 0 shows as a blank too; the blank stands for byte 32.
    for (std::size_t b = 1; b < 256; ++b) {
      m[b - 1] = {kCp437Utf8[b], static_cast<std::uint8_t>(b)};
    }
    std::sort(m.begin(), m.end());
    return m;
  }();
  return map;
}

}  // namespace

std::optional<std::uint8_t> Cp437ByteOf(std::string_view utf8_character) {
  const auto& map = ReverseMap();
  const auto it = std::lower_bound(
      map.begin(), map.end(), utf8_character,
      [](const ReverseEntry& entry, std::string_view key) { return entry.first < key; });
  if (it == map.end() || it->first != utf8_character) return std::nullopt;
  return it->second;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len =
        std::max<std::size_t>(1, Utf8Length(static_cast<unsigned char>(utf8[i])));
    const std::optional<std::uint8_t> byte = Cp437ByteOf(utf8.substr(i, len));
    out.push_back(byte ? static_cast<char>(*byte) : '?');
    i += len;
  }
  return out;
}

}  // namespace dacfg
