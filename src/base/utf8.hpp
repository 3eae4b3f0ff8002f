// SPDX-License-Identifier: MIT
// The one UTF-8 decoder of the program: the texts written in the source as
// their glyphs, the keys a UTF-8 terminal sends, the values and documents of
// the tool, and the messages made safe for a terminal all decode here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dacfg {

// The length of the UTF-8 sequence that byte starts: 1 for ASCII, 2 to 4 for
// a lead byte, 0 for a byte that starts none (a continuation byte, 0xF8 on).
constexpr std::size_t Utf8Length(std::uint8_t lead) {
  return lead < 0x80   ? 1
         : lead < 0xC0 ? 0
         : lead < 0xE0 ? 2
         : lead < 0xF0 ? 3
         : lead < 0xF8 ? 4
                       : 0;
}

constexpr bool IsUtf8Continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

struct Utf8Char {
  enum class Kind {
    kCharacter,   // a well-formed character: code_point, `length` bytes
    kIncomplete,  // a lead byte and continuation bytes up to the end of the text
    kInvalid,     // not UTF-8: `length` bytes, 1 when the sequence breaks off
                  // (or starts with no lead byte), else an overlong form, a
                  // surrogate or a code beyond U+10FFFF
  };
  Kind kind;
  char32_t code_point;  // for a character; 0 otherwise
  std::size_t length;   // for kIncomplete, the bytes there are
};

// Decodes the character at the start of `s` (not empty).
constexpr Utf8Char DecodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::size_t length = Utf8Length(byte(0));
  if (length == 1) return {Utf8Char::Kind::kCharacter, byte(0), 1};
  if (length == 0) return {Utf8Char::Kind::kInvalid, 0, 1};
  char32_t cp = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return {Utf8Char::Kind::kIncomplete, 0, s.size()};
    if (!IsUtf8Continuation(byte(i))) return {Utf8Char::Kind::kInvalid, 0, 1};
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {Utf8Char::Kind::kInvalid, 0, length};
  }
  return {Utf8Char::Kind::kCharacter, cp, length};
}

}  // namespace dacfg
