// SPDX-License-Identifier: MIT
#include "base/cp437.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace dacfg {

namespace {

// Every glyph's character with its byte, sorted by the character: the one
// way back from a character to its byte, for the source's texts, the
// keyboard and the tool alike.
using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Built at the first call and then kept. With byte 0 included, the pair order would put it ahead
// of byte 32, and the lookup of a blank would give 0.
const std::array<ReverseEntry, 255>& ReverseMap() {
  static const std::array<ReverseEntry, 255> kMap = [] {
    std::array<ReverseEntry, 255> m{};
    // Byte 0 shows as a blank too; the blank stands for byte 32.
    for (std::size_t b = 1; b < 256; ++b) {
      // Byte 0 has no slot, so byte 1 goes to slot 0 and byte 255 to slot 254.
      m[b - 1] = {DecodeUtf8(kCp437Utf8[b]).code_point, static_cast<std::uint8_t>(b)};
    }
    // Pairs compare by character first, the order the binary search in Cp437ByteOfCodePoint needs.
    std::sort(m.begin(), m.end());
    return m;
  }();
  return kMap;
}

bool IsControl(unsigned b) { return b < 32 || b == 127; }

// The JSON form of every byte.
const std::array<std::string, 256>& JsonForms() {
  static const std::array<std::string, 256> kForms = [] {
    std::array<std::string, 256> f;
    for (unsigned b = 0; b < 256; ++b) {
      if (IsControl(b)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", b);
        f[b] = escape;
      } else if (b == '"') {
        f[b] = "\\\"";
      } else if (b == '\\') {
        f[b] = "\\\\";
      } else {
        f[b] = std::string(kCp437Utf8[b]);
      }
    }
    return f;
  }();
  return kForms;
}

}  // namespace

std::optional<std::uint8_t> Cp437ByteOfCodePoint(char32_t code_point) {
  const auto& map = ReverseMap();
  // A character without an entry lands on the next higher one or on the end, so both are ruled out
  // before the byte is used.
  const auto* const it =
      std::lower_bound(map.begin(), map.end(), code_point,
                       [](const ReverseEntry& entry, char32_t key) { return entry.first < key; });
  if (it == map.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

std::optional<std::uint8_t> Cp437ByteOf(std::string_view utf8_character) {
  if (utf8_character.empty()) return std::nullopt;
  const Utf8Char c = DecodeUtf8(utf8_character);
  // The length test turns away longer text: "AB" decodes to one character of length 1, but its
  // size is 2.
  if (c.kind != Utf8Char::Kind::kCharacter || c.length != utf8_character.size()) {
    return std::nullopt;
  }
  return Cp437ByteOfCodePoint(c.code_point);
}

// Unlike ConvertUtf8, this has no case for control characters: the map holds only glyphs, so a
// line feed comes out as "?".
std::string FromUtf8(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Char c = DecodeUtf8(utf8);
    const std::optional<std::uint8_t> byte =
        c.kind == Utf8Char::Kind::kCharacter ? Cp437ByteOfCodePoint(c.code_point) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
    utf8.remove_prefix(c.length);
  }
  return out;
}

namespace {

struct Cp437Conversion {
  std::optional<Text> text;
  std::string problem;  // when there is no text
};

Cp437Conversion ConvertUtf8(std::string_view utf8) {
  Text out;
  // Each character takes at least one byte of UTF-8 and gives exactly one here, so the input's
  // size is enough.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Char c = DecodeUtf8(utf8);
    if (c.kind != Utf8Char::Kind::kCharacter) return {std::nullopt, "bytes that are not UTF-8"};
    // Controls are tested first because the map has no entry for them. Byte 10 can thus come from
    // U+000A, by value, or from U+25D9, by its glyph.
    const std::optional<std::uint8_t> byte = IsControl(c.code_point)
                                                 ? static_cast<std::uint8_t>(c.code_point)
                                                 : Cp437ByteOfCodePoint(c.code_point);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code_point));
      return {std::nullopt, code};
    }
    out.push_back(static_cast<char>(*byte));
    utf8.remove_prefix(c.length);
  }
  return {std::move(out), {}};
}

}  // namespace

std::optional<Text> Cp437FromUtf8(std::string_view utf8) { return ConvertUtf8(utf8).text; }

std::string Cp437Problem(std::string_view utf8) { return ConvertUtf8(utf8).problem; }

void AppendJsonText(std::string& out, const Text& t) {
  const auto& forms = JsonForms();
  // A plain char may be signed: without the cast, byte 0x82 could become a negative index.
  for (const char c : t) out += forms[static_cast<unsigned char>(c)];
}

void AppendGlyphs(std::string& out, const Text& t) {
  for (const char c : t) out += kCp437Utf8[static_cast<unsigned char>(c)];
}

}  // namespace dacfg
