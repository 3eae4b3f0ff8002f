// SPDX-License-Identifier: MIT
// The test kit's BBS terminal: it must wrap and scroll as such terminals do,
// or the door tests could pass on output that a caller sees wrong.
#include "support/ansi_bbs_screen.hpp"

#include <gtest/gtest.h>

namespace dacfg::test {
namespace {

TEST(AnsiBbsScreen, WrapsAtOnceAtTheLastColumn) {
  AnsiBbsScreen s;
  // a goes into column 79 and b into column 80, which moves the cursor to row 4 at once.
  s.Feed("\x1b[3;79Hab");
  EXPECT_EQ(s.Cursor(), std::make_pair(4, 1)) << "no pending column";
  s.Feed("c");
  EXPECT_EQ(s.Text(3, 79, 2), "ab");
  EXPECT_EQ(s.Text(4, 1, 1), "c");
  // The bottom-right cell scrolls the whole screen.
  s.Feed("\x1b[25;80Hz");
  // z is written on row 25 and the scroll carries it to row 24; c moves from row 4 to row 3 in the
  // same way.
  EXPECT_EQ(s.Scrolls(), 1);
  EXPECT_EQ(s.Text(24, 80, 1), "z");
  EXPECT_EQ(s.Text(3, 1, 1), "c");
  EXPECT_TRUE(s.Violations().empty());
}

TEST(AnsiBbsScreen, AsATerminalThatWaitsToWrapItWrapsAtTheNextGlyph) {
  AnsiBbsScreen s(25, 80, false);
  s.Feed("\x1b[3;80Ha");
  EXPECT_EQ(s.Cursor(), std::make_pair(3, 80));
  // The attribute change leaves the wait in force, so b wraps to row 4. The second wait, after c,
  // is ended by the carriage return without a move down.
  s.Feed("\x1b[1mb\x1b[3;80Hc\r");
  EXPECT_EQ(s.Text(4, 1, 1), "b");
  EXPECT_EQ(s.Text(3, 80, 1), "c");
  EXPECT_EQ(s.Cursor(), std::make_pair(3, 1)) << "a carriage return ends the wait";
  s.Feed("\x1b[25;80Hz");
  // The wrap after z is still owed, and no glyph follows to cause the scroll.
  EXPECT_EQ(s.Scrolls(), 0);
}

TEST(AnsiBbsScreen, BytesAreCodePage437AndColoursArePcColours) {
  AnsiBbsScreen s;
  s.Feed("\x1b[1;1H\x1b[1;33;44m\xb0\x1b[0m\x1b[5;31m\xcd\x1b[0m\xff");
  EXPECT_EQ(s.Text(1, 1, 3), "░═\u00A0");
  EXPECT_EQ(s.At(1, 1), (AnsiBbsScreen::Cell{0xb0, 14, 1, false}));  // yellow on blue
  EXPECT_EQ(s.At(1, 2), (AnsiBbsScreen::Cell{0xcd, 4, 0, true}));    // blinking red
  EXPECT_EQ(s.At(1, 3), (AnsiBbsScreen::Cell{0xff, 7, 0, false}));
}

TEST(AnsiBbsScreen, EraseTakesTheCurrentColours) {
  AnsiBbsScreen s;
  // The whole screen turns blue, then row 5 turns green from the cursor's own column 78 to the
  // edge.
  s.Feed("\x1b[44m\x1b[2J\x1b[5;78H\x1b[42m\x1b[K");
  EXPECT_EQ(s.At(1, 1).bg, 1);
  EXPECT_EQ(s.At(5, 77).bg, 1);
  EXPECT_EQ(s.At(5, 78).bg, 2);
  EXPECT_EQ(s.At(5, 80).bg, 2);
  EXPECT_EQ(s.At(6, 1).bg, 1);
}

TEST(AnsiBbsScreen, AnswersTheSizeQuestionWithItsSize) {
  AnsiBbsScreen s(24, 80);
  // The question is cut before its final byte, so no answer may come until the n arrives.
  s.Feed("\x1b[255;255H\x1b[6");
  EXPECT_EQ(s.TakeReplies(), "");
  s.Feed("n");
  EXPECT_EQ(s.TakeReplies(), "\x1b[24;80R");
  EXPECT_EQ(s.Questions(), 1);
}

TEST(AnsiBbsScreen, RecordsWhatLiesOutsideTheForm) {
  // One violation each: in 38;5;1 only the 38 is refused, as 5 and 1 are known attributes. The
  // last entry is octal because a hex escape would take in the 7 as a further digit.
  for (const char* bytes : {"\x1b[?25l", "\x1b(B", "\t", "\x7f", "\x08", "\x1b[38;5;1m", "\x1b[92m",
                            "\x1b[2;5r", "\x1b[22m", "\0337"}) {
    AnsiBbsScreen s;
    s.Feed(bytes);
    EXPECT_EQ(s.Violations().size(), 1u) << bytes;
  }
}

}  // namespace
}  // namespace dacfg::test
