// SPDX-License-Identifier: MIT
#include "base/text.hpp"

#include <gtest/gtest.h>

#include "base/fatal_error.hpp"
#include "support/fatal_code.hpp"

namespace dacfg {
namespace {

using test::FatalCodeOf;

TEST(RoundToInteger, HalvesGoToEven) {
  // The quotients reach the same edges by division: 441 / 294.0 is 1.5 and goes to 2, and 4292542
  // / 131.0 is about 32767.496, which still rounds down to the largest 16-bit value.
  const struct {
    double in;
    int out;
  } cases[] = {{30.5, 30},        {29.5, 30},
               {31.5, 32},        {0.5, 0},
               {1.5, 2},          {-2.5, -2},
               {61 / 2.0, 30},    {147 / 294.0, 0},
               {441 / 294.0, 2},  {4292542 / 131.0, 32767},
               {-32768.0, -32768}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInteger(c.in), c.out) << c.in;
}

TEST(RoundToInteger, OutOfRangeIsOverflow) {
  // One more in the numerator gives about 32767.504, which rounds to 32768 and no longer fits.
  EXPECT_EQ(FatalCodeOf([] { RoundToInteger(4292543 / 131.0); }), ErrorCode::kOverflow);
  EXPECT_EQ(FatalCodeOf([] { RoundToInteger(-32768.6); }), ErrorCode::kOverflow);
}

TEST(TextOperations, EdgeRules) {
  // A number that is not negative gets a blank where the minus sign would stand.
  EXPECT_EQ(NumberText(1), " 1");
  EXPECT_EQ(NumberText(255), " 255");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-7), "-7");
  EXPECT_EQ(NumberText(-32768), "-32768");
  // Only the letters a to z change; the byte 0x82 stays as it is.
  EXPECT_EQ(UpperCase("a:\\z.9\x82q"), "A:\\Z.9\x82Q");
  // Positions count from 1 and 0 means not found; a NUL byte counts as a character, so the K is at
  // 2.
  EXPECT_EQ(ContainsText(Text(std::string_view("\0K", 2)), Text("K")), 2);
  EXPECT_EQ(ContainsText("K", "K"), 1);
  EXPECT_EQ(ContainsText("", "K"), 0);
  EXPECT_EQ(ContainsText("abc", ""), 1);
  // A start past the end gives empty text, and a count beyond the end is cut to what is left.
  EXPECT_EQ(MidText(Text(40, 'x'), 41, 5), "");
  EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(MidText("abcdef", 5, 9), "ef");
  EXPECT_EQ(Spaces(0), "");
  // The count comes first, then the character's code, so a code of 0 gives NUL bytes and not empty
  // text.
  EXPECT_EQ(RepeatChar(0, 65), "");
  EXPECT_EQ(RepeatChar(3, 0), Text(3, '\0'));
  EXPECT_EQ(LeftText("abc", 10), "abc");
  EXPECT_EQ(LeftText("abc", 0), "");
  EXPECT_EQ(CharText(255), "\xFF");
}

TEST(TextOperations, OutOfRangeIsIllegalFunctionCall) {
  // The two Join calls would each make 32768 characters, one more than a text may have: 32767 + 1
  // and 32765 + 1 + 2.
  const std::function<void()> calls[] = {
      [] { MidText("abc", 0, 1); },
      [] { MidText("abc", 1, -1); },
      [] { Spaces(-1); },
      [] { RepeatChar(-1, 32); },
      [] { RepeatChar(1, 256); },
      [] { CharText(-1); },
      [] { CharText(256); },
      [] { LeftText("abc", -1); },
      [] { Join(Text(32767, 'a'), "b"); },
      [] { Join(Text(32765, 'a'), "b", "cd"); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(FatalCodeOf(call), ErrorCode::kIllegalFunctionCall);
  }
  // Exactly 32767 characters are still accepted.
  EXPECT_EQ(Join(Text(32766, 'a'), "b").size(), 32767u);
  EXPECT_EQ(Join(Text(32765, 'a'), "b", "c").size(), 32767u);
}

TEST(Text, JoinKeepsOrderAndNulBytes) {
  // The lengths are given because a plain C string would end at its NUL byte.
  EXPECT_EQ(Join("a", Text("\0b", 2), Text(), "c"), Text("a\0bc", 4));
}

}  // namespace
}  // namespace dacfg
