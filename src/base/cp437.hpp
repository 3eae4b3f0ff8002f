// SPDX-License-Identifier: MIT
// Code page 437: the one table of the glyph of every byte 0 to 255 as UTF-8
// (byte 0 shows as a blank; 1 to 31 and 127 show the PC glyphs: 16 is ►, 17
// is ◄, 27 is ←), the one way back from a character to its byte, and the
// texts made of them as Unicode: in the source, in JSON, in listings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace dacfg {

inline constexpr std::array<std::string_view, 256> kCp437Utf8 = {
    // clang-format off
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 0x20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 0x30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 0x40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 0x60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xA0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xB0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xC0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xD0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xE0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // 0xF0
    // clang-format on
};

// The code-page-437 byte whose glyph is the character `code_point`; the
// blank is byte 32. Nothing for a character code page 437 lacks.
std::optional<std::uint8_t> Cp437ByteOfCodePoint(char32_t code_point);
// The same for the one UTF-8 character given (nothing for anything else).
std::optional<std::uint8_t> Cp437ByteOf(std::string_view utf8_character);

// The code-page-437 bytes of UTF-8 text (for texts written in the source as
// their glyphs); a character without a byte gives "?".
std::string FromUtf8(std::string_view utf8);

// The code page 437 bytes of UTF-8 text from outside (a document, a command
// line): U+0000 to U+001F and U+007F are the bytes of the same value, every
// other character the byte whose glyph it is (the PC glyphs of bytes 1 to 31
// and 127 included). Nothing when the text is not UTF-8 or holds a character
// outside code page 437 (Cp437Problem then names it).
std::optional<Text> Cp437FromUtf8(std::string_view utf8);

// What stops Cp437FromUtf8 taking utf8: its first character outside code
// page 437 as U+XXXX (never the character itself, which might be a terminal
// control), or a note that the bytes are not UTF-8; empty when it takes it.
std::string Cp437Problem(std::string_view utf8);

// Appends t as the inside of a JSON string: each byte as its code page 437
// character in UTF-8, the bytes 0 to 31 and 127 as \u00XX escapes, the quote
// and the backslash escaped.
void AppendJsonText(std::string& out, const Text& t);
// Appends t as the screen shows it: every byte as its glyph (NUL as a blank,
// 27 as a left arrow), so no byte reaches a terminal as a control.
void AppendGlyphs(std::string& out, const Text& t);

}  // namespace dacfg
