// SPDX-License-Identifier: MIT
// Text values and the text operations the screens and record files use.
//
// A text is a byte string of 0 to 32,767 code-page-437 bytes (NUL allowed).
// Every operation returns a new text. Arguments out of range end the program
// through FatalError ("Illegal function call", or "Overflow" for
// RoundToInteger).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dacfg {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

std::int16_t TextLength(const Text& t);
Text Spaces(int n);
Text RepeatChar(int n, int code);
Text CharText(int code);
Text LeftText(const Text& t, int n);
// Up to n bytes of t from the 1-based position start.
Text MidText(const Text& t, int start, int n);
// Raises a to z only; every other byte, 128 to 255 included, stays.
Text UpperCase(const Text& t);
// 1-based position of the first occurrence of needle in t, or 0.
int ContainsText(const Text& t, const Text& needle);
// " 7" for 7, "-7" for -7.
Text NumberText(std::int16_t v);
// The texts one after another; a result longer than 32,767 bytes is fatal.
Text JoinTexts(std::initializer_list<std::string_view> texts);
// Join(a, b, c, ...): JoinTexts of its arguments (texts or literals).
template <typename... Texts>
Text Join(const Texts&... texts) {
  return JoinTexts({std::string_view(texts)...});
}
// Nearest integer, halves to even; outside -32,768..32,767 is fatal "Overflow".
std::int16_t RoundToInteger(double x);

}  // namespace dacfg
