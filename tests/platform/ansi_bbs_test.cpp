// SPDX-License-Identifier: MIT
// The ANSI-BBS output form and the keys of a BBS terminal.
#include "platform/ansi_bbs.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/cp437.hpp"
#include "console/pc_keys.hpp"
#include "platform/key_decoder.hpp"
#include "platform/screen_writer.hpp"
#include "support/ansi_bbs_screen.hpp"
#include "support/grid_on_bbs_screen.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

KeyEvent Ch(std::uint8_t c) { return KeyEvent{c, 0}; }
KeyEvent Ext(std::uint8_t s) { return KeyEvent{0, s}; }

// A decoder as the door sets it up.
KeyDecoder DoorDecoder() {
  KeyDecoder d(false);
  for (const auto& [bytes, key] : AnsiBbsKeySequences()) d.AddSequence(bytes, key);
  d.ReadCursorReports();
  d.JoinTelnetLineEnds();
  return d;
}

// Feeds each piece as one read, 10 ms apart, and collects the keys.
std::vector<KeyEvent> DecodePieces(KeyDecoder& d, const std::vector<std::string>& pieces) {
  std::vector<KeyEvent> keys;
  Duration now{};
  for (const std::string& piece : pieces) {
    d.Feed(piece, now);
    while (auto k = d.Next(now)) keys.push_back(*k);
    now += 10ms;
  }
  now += 1s;
  while (auto k = d.Next(now)) keys.push_back(*k);
  return keys;
}

TEST(AnsiBbsKeys, BbsTerminalKeysBecomePcKeys) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"},
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}},
      {{"\x1b[H", "\x1b[K"}, {Ext(scan::kHome), Ext(scan::kEnd)}},
      {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {{"\x7f", "\x08"}, {Ch(key::kBackspace), Ch(key::kBackspace)}},
      // Telnet's line ends: CR LF and CR NUL are one Enter, in one read or two.
      {{"\r"}, {Ch(13)}},
      {{"\r\n"}, {Ch(13)}},
      {{std::string("\r\0", 2)}, {Ch(13)}},
      {{"\r", "\n"}, {Ch(13)}},
      {{"\r", std::string(1, '\0')}, {Ch(13)}},
      {{"a\r", "\nb\r", std::string("\0c", 2)}, {Ch('a'), Ch(13), Ch('b'), Ch(13), Ch('c')}},
      {{"\r\n\r\n"}, {Ch(13), Ch(13)}},
      {{"\r\r\n"}, {Ch(13), Ch(13)}},
      // Typed code page 437 bytes are those characters.
      {{"\x82"}, {Ch(130)}},
      // The answer to the size question is no key; F3 is ESC O R.
      {{"\x1b[25;80R", "x"}, {Ch('x')}},
  };
  for (const auto& c : cases) {
    KeyDecoder d = DoorDecoder();
    std::string shown;
    for (const auto& p : c.pieces) shown += "[" + p + "]";
    EXPECT_EQ(DecodePieces(d, c.pieces), c.keys) << shown;
  }
}

TEST(AnsiBbsKeys, SizeAnswerIsTakenOnceAndOnlyWhenWellFormed) {
  KeyDecoder d = DoorDecoder();
  EXPECT_EQ(DecodePieces(d, {"a\x1b[24;80", "Rb"}), (std::vector<KeyEvent>{Ch('a'), Ch('b')}));
  EXPECT_EQ(d.TakeCursorReport(), std::make_pair(24, 80));
  EXPECT_EQ(d.TakeCursorReport(), std::nullopt);
  // Not an answer: one number, or none.
  DecodePieces(d, {"\x1b[5R\x1b[;R\x1b[1;2;3R"});
  EXPECT_EQ(d.TakeCursorReport(), std::nullopt);
  // A terminal decoder reads xterm's modified F3 (ESC [ 1 ; 2 R) as a key.
  KeyDecoder terminal(false);
  terminal.Feed("\x1b[1;2R", Duration::zero());
  EXPECT_EQ(terminal.Next(Duration::zero()), Ext(scan::kShiftF1 + 2));
}

TEST(AnsiBbsKeys, CursorReportParameters) {
  EXPECT_EQ(ParseCursorReport("25;80"), std::make_pair(25, 80));
  EXPECT_EQ(ParseCursorReport("255;255"), std::make_pair(255, 255));
  for (const char* bad : {"", "25", ";80", "25;", "0;80", "25;0", "25;80;1", "2a;80", "99999;1"}) {
    EXPECT_EQ(ParseCursorReport(bad), std::nullopt) << bad;
  }
}

// On a BBS terminal, and on one that waits to wrap (as xterm, or libvterm,
// does): the door's output must land alike on both.
class AnsiBbsRandomOutput : public ::testing::TestWithParam<bool> {};

std::string WrapName(const ::testing::TestParamInfo<bool>& wrap) {
  return wrap.param ? "AtOnce" : "Deferred";
}

INSTANTIATE_TEST_SUITE_P(Wrap, AnsiBbsRandomOutput, ::testing::Values(true, false), WrapName);

TEST_P(AnsiBbsRandomOutput, RandomChangesKeepTheTerminalTrueAndNeverScrollIt) {
  std::mt19937 random(18);
  ScreenWriter writer(AnsiBbsCaps());
  test::AnsiBbsScreen screen(25, 80, GetParam());
  Grid grid{};
  for (int step = 0; step < 300; ++step) {
    const int changes = step == 0 ? 2000 : static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      // Runs along a row, across row ends and into the bottom-right cell.
      const int at = step == 0 ? i : static_cast<int>(random() % (kRows * kColumns));
      const int length = 1 + static_cast<int>(random() % 6);
      for (int k = at; k < std::min(at + length, kRows * kColumns); ++k) {
        auto& cell =
            grid[static_cast<std::size_t>(k / kColumns)][static_cast<std::size_t>(k % kColumns)];
        cell.glyph = static_cast<std::uint8_t>(32 + random() % 224);
        if (cell.glyph == 127) cell.glyph = 'x';
        cell.attr = static_cast<std::uint8_t>(random() % 256);
      }
    }
    screen.Feed(writer.Update(grid));
    test::ExpectShows(screen, grid, "step " + std::to_string(step));
    if (HasFailure()) break;
  }
}

TEST(AnsiBbsOutput, OneCellsAttributeChangesGoOutAsOneSequence) {
  ScreenWriter writer(AnsiBbsCaps());
  Grid grid{};
  writer.Update(grid);
  grid[4][9] = Cell{'A', AttributeOf(11, 1)};  // light cyan on blue
  EXPECT_EQ(writer.Update(grid), "\x1b[5;10H\x1b[1;36;44mA");
  grid[4][10] = Cell{'B', AttributeOf(3 + 16, 1)};  // blinking cyan: bold off needs a reset
  EXPECT_EQ(writer.Update(grid), "\x1b[0;5;36;44mB");
  grid[4][11] = Cell{'C', AttributeOf(3 + 16, 2)};
  EXPECT_EQ(writer.Update(grid), "\x1b[42mC");
}

TEST(AnsiBbsOutput, ControlBytesInCellsGoOutAsStandIns) {
  ScreenWriter writer(AnsiBbsCaps());
  test::AnsiBbsScreen screen;
  Grid grid{};
  for (int b = 0; b < 256; ++b) {
    grid[static_cast<std::size_t>(b / kColumns)][static_cast<std::size_t>(b % kColumns)].glyph =
        static_cast<std::uint8_t>(b);
  }
  screen.Feed(writer.Update(grid));
  EXPECT_TRUE(screen.Violations().empty()) << screen.Violations().front();
  EXPECT_EQ(screen.Scrolls(), 0);
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t shown = screen.At(1 + b / kColumns, 1 + b % kColumns).glyph;
    if (b == 0) {
      EXPECT_EQ(shown, ' ');
    } else if (b < 32 || b == 127) {
      EXPECT_TRUE(shown >= 32 && shown != 127) << b;
    } else {
      EXPECT_EQ(shown, b);
    }
  }
}

}  // namespace
}  // namespace dacfg
