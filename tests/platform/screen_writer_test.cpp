// SPDX-License-Identifier: MIT
#include "platform/screen_writer.hpp"

#include <gtest/gtest.h>

#include <set>

#include "base/cp437.hpp"

namespace dacfg {
namespace {

Grid Blank(std::uint8_t attr = 7) {
  Grid g;
  for (auto& row : g) row.fill(Cell{32, attr});
  return g;
}

TEST(Cp437Table, EveryByteHasItsOwnPrintableGlyph) {
  std::set<std::string_view> seen;
  // Starts at 1 because byte 0 shows as a blank, the glyph byte 32 already has, and would fail the
  // uniqueness check.
  for (int b = 1; b < 256; ++b) {
    const std::string_view g = kCp437Utf8[b];
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
    for (const char c : g) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " would send a control byte";
    }
  }
  EXPECT_EQ(kCp437Utf8[0], " ");
  EXPECT_EQ(kCp437Utf8[16], "►");
  EXPECT_EQ(kCp437Utf8[17], "◄");
  EXPECT_EQ(kCp437Utf8[27], "←");
  EXPECT_EQ(kCp437Utf8[8], "◘");
  EXPECT_EQ(kCp437Utf8[176], "░");
  EXPECT_EQ(kCp437Utf8[205], "═");
}

TEST(ScreenWriter, ColoursMapPcToTerminalNumbers) {
  // The PC numbers have blue in bit 0 and red in bit 2, the terminal the reverse; green and the
  // brightness bit stay put. So 1 becomes 4, and 14 (8+4+2) becomes 11 (8+2+1).
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalColourOf(pc), expected[pc]) << pc;
}

TEST(ScreenWriter, FirstUpdateDrawsAllThenOnlyChanges) {
  // One writer serves the whole test: each expected string depends on the screen, cursor and
  // colours left by the updates before it.
  ScreenWriter w(XtermCaps());
  Grid g = Blank();
  const std::string first = w.Update(g);
  // An rfind limited to position 0 is a prefix test: reset, home and clear must come before any
  // cell.
  EXPECT_EQ(first.rfind("\x1b(B\x1b[m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(w.Update(g), "") << "nothing changed, nothing sent";
  g[4][9] = Cell{'A', AttributeOf(14, 1)};  // row 5, column 10
  EXPECT_EQ(w.Update(g), "\x1b[5;10H\x1b[93m\x1b[44mA");
  g[4][10] = Cell{'B', AttributeOf(14, 1)};
  EXPECT_EQ(w.Update(g), "B") << "cursor and colours are already right";
  // After B the cursor is at index 11, so reaching index 14 skips three cells.
  g[4][14] = Cell{'C', AttributeOf(14, 1)};
  // Three unchanged blanks in other colours: a cursor-forward is cheapest.
  EXPECT_EQ(w.Update(g), "\x1b[3CC");
  w.Invalidate();
  EXPECT_EQ(w.Update(g).rfind("\x1b(B\x1b[m\x1b[H\x1b[2J", 0), 0u);
}

TEST(ScreenWriter, GlyphsNeverReachTheTerminalRaw) {
  for (int b = 0; b < 256; ++b) {
    if (b == 32) continue;  // the blank is already there
    // A new writer for each byte keeps the cursor move in the expected output; a shared one would
    // carry its cursor over from the previous byte.
    ScreenWriter w(XtermCaps());
    Grid g = Blank();
    w.Update(g);
    g[0][0] = Cell{static_cast<std::uint8_t>(b), 7};
    const std::string out = w.Update(g);
    EXPECT_EQ(out, "\x1b[1;1H" + std::string(kCp437Utf8[b])) << b;
  }
}

TEST(ScreenWriter, EightColourTerminalShowsBrightAsBoldAndBlinks) {
  TerminalCaps caps = XtermCaps();
  caps.colours = 8;
  ScreenWriter w(caps);
  Grid g = Blank(0);
  w.Update(g);
  // Bright cyan, 11, is sent as bold plus its base colour 3, which is terminal colour 6, hence 36.
  g[0][0] = Cell{'x', AttributeOf(11, 1)};
  EXPECT_EQ(w.Update(g), "\x1b[1;1H\x1b[1m\x1b[36m\x1b[44mx");
  // The reset also clears both colours, so they are sent again though neither base colour changed.
  g[0][1] = Cell{'y', AttributeOf(3, 1)};  // bold off needs a reset
  EXPECT_EQ(w.Update(g), "\x1b(B\x1b[m\x1b[36m\x1b[44my");
  // 19 is 16 for blink plus colour 3, so only the blink code is new.
  g[0][2] = Cell{'z', AttributeOf(19, 1)};  // blinking cyan
  EXPECT_EQ(w.Update(g), "\x1b[5mz");
}

}  // namespace
}  // namespace dacfg
