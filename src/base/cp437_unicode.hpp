// Code page 437 texts as Unicode for the tool's JSON and listings, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace dacfg::tool {

// Appends t as the inside of a JSON string: each byte as its code page 437
// character in UTF-8, the bytes 0 to 31 and 127 as \u00XX escapes, the quote
// and the backslash escaped.
void AppendJsonText(std::string& out, const Text& t);
// Appends t as the screen shows it: every byte as its glyph (NUL as a blank,
// 27 as a left arrow), so no byte reaches a terminal as a control.
void AppendGlyphs(std::string& out, const Text& t);

// The code page 437 bytes of UTF-8 text: U+0000 to U+001F and U+007F are the
// bytes of the same value, every other character the byte whose glyph it is
// (the PC glyphs of bytes 1 to 31 and 127 included). Nothing when the text
// is not UTF-8 or holds a character outside code page 437; `bad` then gets
// that character (or a note that the bytes are not UTF-8).
std::optional<Text> Cp437FromUtf8(std::string_view utf8, std::string* bad = nullptr);

}  // namespace dacfg::tool
