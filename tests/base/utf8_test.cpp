// SPDX-License-Identifier: MIT
// The one UTF-8 decoder: what each caller relies on (a character's code and
// length, a sequence still arriving, how many bytes a broken one spans).
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dacfg {
namespace {

TEST(Utf8, DecodesCharactersAndNamesWhatIsNot) {
  using Kind = Utf8Char::Kind;
  struct Case {
    std::string in;
    Kind kind;
    char32_t code_point;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", Kind::kCharacter, U'A', 1},
      {std::string("\0x", 2), Kind::kCharacter, 0, 1},
      {"\xC3\x87!", Kind::kCharacter, U'\u00C7', 2},             // Ç, then more text
      {"\xE2\x95\x94", Kind::kCharacter, U'\u2554', 3},          // ╔
      {"\xF0\x9F\x98\x80", Kind::kCharacter, U'\U0001F600', 4},  // beyond the BMP
      {"\xF4\x8F\xBF\xBF", Kind::kCharacter, U'\U0010FFFF', 4},
      {"\xE2\x95", Kind::kIncomplete, 0, 2},  // the rest may still arrive
      {"\xF0", Kind::kIncomplete, 0, 1},
      {"\x80", Kind::kInvalid, 0, 1},              // a continuation byte first
      {"\xFF", Kind::kInvalid, 0, 1},              // starts nothing
      {"\xE2x\x94", Kind::kInvalid, 0, 1},         // broken off: the x is the next character
      {"\xC0\x80", Kind::kInvalid, 0, 2},          // overlong NUL
      {"\xE0\x80\xAF", Kind::kInvalid, 0, 3},      // overlong
      {"\xED\xA0\x80", Kind::kInvalid, 0, 3},      // a surrogate
      {"\xF4\x90\x80\x80", Kind::kInvalid, 0, 4},  // beyond U+10FFFF
      {"\xF7\xBF\xBF\xBF", Kind::kInvalid, 0, 4},
  };
  for (const Case& c : cases) {
    const Utf8Char d = DecodeUtf8(c.in);
    EXPECT_EQ(d.kind, c.kind) << testing::PrintToString(c.in);
    EXPECT_EQ(d.code_point, c.code_point) << testing::PrintToString(c.in);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace dacfg
