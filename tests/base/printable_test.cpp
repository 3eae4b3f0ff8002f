// SPDX-License-Identifier: MIT
// Outside text in messages: nothing a terminal could take as a control
// sequence gets through, and text stays readable.
#include "base/printable.hpp"

#include <gtest/gtest.h>

namespace dacfg {
namespace {

TEST(Printable, ControlsAndBrokenUtf8AreWrittenAsHexAndTextStays) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
      {std::string("a\0b\tc\x7f", 6), "a\\x00b\\x09c\\x7F"},
      {"\xC3\xA9 \xE2\x95\x94 \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x95\x94 \xF0\x9F\x98\x80"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},  // C1 CSI in UTF-8
      {"\x9B"
       "2J",
       "\\x9B2J"},                                   // CSI of an 8-bit terminal
      {"\xC0\x80", "\\xC0\\x80"},                    // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xE2\x95", "\\xE2\\x95"},                    // cut short
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"a\nb", "a\\x0Ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.out;
  EXPECT_EQ(Printable("one\ntwo\x1b\n", true), "one\ntwo\\x1B\n");
}

}  // namespace
}  // namespace dacfg
