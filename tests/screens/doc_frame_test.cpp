#include "screens/doc_frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using test::AllAttr;
using test::Headless;
using test::RowAttrs;
using test::RowGlyphs;
using test::ScriptExhausted;

constexpr std::uint8_t kBlueOnBlack = AttributeOf(colour::kBlue, colour::kBlack);
constexpr std::uint8_t kCyanOnBlack = AttributeOf(colour::kLightCyan, colour::kBlack);

std::uint8_t Glyph(const Grid& grid, int row, int column) {
  return grid[row - 1][column - 1].glyph;
}

bool RowBlank(const Grid& grid, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    if (Glyph(grid, row, c) != ' ') return false;
  }
  return true;
}

TEST(DocTitlePage, LogoStaysInItsBoundsAndUsesOnlyBlockGlyphs) {
  Headless h;
  DocTitlePage(h.console);
  const Grid& g = h.console.grid();
  // Each logo row is one print in 12 on 0: its attribute shows its length.
  const struct {
    int row;
    int last_column;
  } rows[] = {{2, 77}, {3, 75}, {4, 75}, {5, 75}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_TRUE(
        AllAttr(g, r.row, 1, r.last_column, AttributeOf(colour::kLightRed, colour::kBlack)));
    EXPECT_TRUE(AllAttr(g, r.row, r.last_column + 1, 80, kBlueOnBlack));
    EXPECT_TRUE(RowBlank(g, r.row, 1, 2));
    EXPECT_NE(Glyph(g, r.row, r.last_column), ' ');
    EXPECT_TRUE(RowBlank(g, r.row, r.last_column + 1, 80));
    for (int c = 3; c <= r.last_column; ++c) {
      const std::uint8_t b = Glyph(g, r.row, c);
      EXPECT_TRUE(b == glyph::kBlank || b == glyph::kFullBlock || b == glyph::kUpperHalfBlock ||
                  b == glyph::kLowerHalfBlock || b == glyph::kLeftHalfBlock ||
                  b == glyph::kRightHalfBlock)
          << "column " << c << " holds " << int{b};
    }
  }
  bool glyph_in_column_3 = false;
  for (int row = 2; row <= 5; ++row) glyph_in_column_3 |= Glyph(g, row, 3) != ' ';
  EXPECT_TRUE(glyph_in_column_3);
}

TEST(DocTitlePage, TaglineNoticeAndEmptyRows) {
  Headless h;
  DocTitlePage(h.console);
  const Grid& g = h.console.grid();
  EXPECT_EQ(RowGlyphs(g, 10),
            std::string(23, ' ') + "The ULTIMATE in On-Line BBS Lists" + std::string(24, ' '));
  EXPECT_TRUE(AllAttr(g, 10, 1, 56, kCyanOnBlack));
  EXPECT_TRUE(AllAttr(g, 10, 57, 80, kBlueOnBlack));

  // The maker's notice: 10 blanks and the notice, 69 characters in 10 on 0.
  EXPECT_TRUE(RowBlank(g, 12, 1, 10));
  EXPECT_NE(Glyph(g, 12, 11), ' ');
  EXPECT_NE(Glyph(g, 12, 69), ' ');
  EXPECT_TRUE(RowBlank(g, 12, 70, 80));
  EXPECT_TRUE(AllAttr(g, 12, 1, 69, AttributeOf(colour::kLightGreen, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 12, 70, 80, kBlueOnBlack));
  EXPECT_NE(RowGlyphs(g, 12, 11, 69).find("Vondrelix"), std::string::npos);

  for (int row : {1, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(RowBlank(g, row, 1, 80));
    EXPECT_TRUE(AllAttr(g, row, 1, 80, kBlueOnBlack));
  }
}

TEST(DocTitlePage, ClearsWhatWasOnTheScreen) {
  Headless h;
  h.console.SetColours(colour::kWhite, colour::kRed);
  h.console.MoveCursor(20, 1);
  h.console.PrintLine(std::string(80, 'X'));
  DocTitlePage(h.console);
  EXPECT_TRUE(RowBlank(h.console.grid(), 20, 1, 80));
  EXPECT_TRUE(AllAttr(h.console.grid(), 20, 1, 80, kBlueOnBlack));
}

TEST(DocPageFrame, HeaderBoxCellByCell) {
  Headless h;
  DocPageFrame(h.console, "[ FEATURES ]");
  const Grid& g = h.console.grid();

  // Row 2: black top edge on blue, light-cyan top-right corner.
  EXPECT_EQ(
      RowGlyphs(g, 2), "  ┌" + [] {
        std::string s;
        for (int i = 0; i < 74; ++i) s += "─";
        return s;
      }() + "┐  ");
  EXPECT_TRUE(AllAttr(g, 2, 3, 77, AttributeOf(colour::kBlack, colour::kBlue)));
  EXPECT_EQ(g[1][77].attr, AttributeOf(colour::kLightCyan, colour::kBlue));

  // Row 3: black left side, the title in 14 on 1 from column 19, light-cyan right side.
  EXPECT_EQ(RowGlyphs(g, 3), "  │" + std::string(15, ' ') +
                                 "Dial-Atlas On-Line BBS List Documentation" +
                                 std::string(18, ' ') + "│  ");
  EXPECT_EQ(g[2][2].attr, AttributeOf(colour::kBlack, colour::kBlue));
  EXPECT_TRUE(AllAttr(g, 3, 4, 77, AttributeOf(colour::kYellow, colour::kBlue)));
  EXPECT_EQ(g[2][77].attr, AttributeOf(colour::kLightCyan, colour::kBlue));

  // Row 4: black bottom-left corner, light-cyan bottom edge and corner.
  EXPECT_EQ(
      RowGlyphs(g, 4), "  └" + [] {
        std::string s;
        for (int i = 0; i < 74; ++i) s += "─";
        return s;
      }() + "┘  ");
  EXPECT_EQ(g[3][2].attr, AttributeOf(colour::kBlack, colour::kBlue));
  EXPECT_TRUE(AllAttr(g, 4, 4, 78, AttributeOf(colour::kLightCyan, colour::kBlue)));

  // Outside the box everything is the cleared black.
  for (int row = 2; row <= 4; ++row) {
    EXPECT_TRUE(AllAttr(g, row, 1, 2, kCyanOnBlack));
    EXPECT_TRUE(AllAttr(g, row, 79, 80, kCyanOnBlack));
  }
  EXPECT_TRUE(RowBlank(g, 1, 1, 80));
  EXPECT_TRUE(AllAttr(g, 1, 1, 80, kCyanOnBlack));
}

TEST(DocPageFrame, HeadingUnderlineAndCursor) {
  Headless h;
  h.console.SetColours(colour::kWhite, colour::kRed);
  h.console.MoveCursor(15, 1);
  h.console.PrintLine(std::string(80, 'X'));
  DocPageFrame(h.console, "[ FILES INCLUDED ] (Continued)");
  const Grid& g = h.console.grid();

  EXPECT_EQ(RowGlyphs(g, 7), "[ FILES INCLUDED ] (Continued)" + std::string(50, ' '));
  EXPECT_TRUE(AllAttr(g, 7, 1, 30, AttributeOf(colour::kWhite, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 7, 31, 80, kCyanOnBlack));

  std::string underline;
  for (int i = 0; i < 48; ++i) underline += "▀";
  EXPECT_EQ(RowGlyphs(g, 8), underline + std::string(32, ' '));
  EXPECT_TRUE(AllAttr(g, 8, 1, 48, AttributeOf(colour::kLightMagenta, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 8, 49, 80, kCyanOnBlack));

  for (int row : {5, 6, 9, 10, 15, 21, 22, 23, 24, 25}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(RowBlank(g, row, 1, 80));
    EXPECT_TRUE(AllAttr(g, row, 1, 80, kCyanOnBlack));
  }
  EXPECT_EQ(h.console.state().row, 10);
  EXPECT_EQ(h.console.state().column, 1);
  EXPECT_EQ(h.console.state().attribute, kCyanOnBlack);
}

void ExpectPromptAtRest(const Grid& g, std::uint8_t outside) {
  EXPECT_EQ(RowGlyphs(g, 22, 18, 62), " Press [ENTER] to continue or [ESC] to quit ▄");
  EXPECT_TRUE(AllAttr(g, 22, 18, 61, AttributeOf(colour::kLightMagenta, colour::kRed)));
  EXPECT_EQ(g[21][61].attr, AttributeOf(colour::kDarkGrey, colour::kBlack));
  std::string shadow;
  for (int i = 0; i < 44; ++i) shadow += "▀";
  EXPECT_EQ(RowGlyphs(g, 23, 19, 62), shadow);
  EXPECT_TRUE(AllAttr(g, 23, 19, 62, AttributeOf(colour::kDarkGrey, colour::kBlack)));
  EXPECT_TRUE(RowBlank(g, 23, 1, 18));
  EXPECT_TRUE(AllAttr(g, 23, 1, 18, outside));
  EXPECT_TRUE(AllAttr(g, 22, 63, 80, outside));
  EXPECT_TRUE(AllAttr(g, 23, 63, 80, outside));
}

TEST(DocPagePrompt, EnterContinuesInCyanOnBlack) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(10);
  DocPageFrame(h.console, "[ FEATURES ]");
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type("x");
  EXPECT_EQ(DocPagePrompt(h.console), DocPromptResult::kContinue);
  ExpectPromptAtRest(h.console.grid(), kCyanOnBlack);
  EXPECT_EQ(h.console.state().attribute, kCyanOnBlack);
  EXPECT_EQ(h.keyboard.Waiting(), 1u);  // only one key taken
}

TEST(DocPagePrompt, EscapeLeaves) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(10);
  DocTitlePage(h.console);
  h.keyboard.Type(test::kEscape);
  EXPECT_EQ(DocPagePrompt(h.console), DocPromptResult::kLeave);
  ExpectPromptAtRest(h.console.grid(), kBlueOnBlack);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
}

TEST(DocPagePrompt, OtherKeysAreIgnored) {
  const Text keys[] = {"Y",
                       "N",
                       "y",
                       "K",
                       "M",
                       "H",
                       "P",
                       "1",
                       " ",
                       test::kBackspace,
                       "\t",
                       "\n",
                       test::kUp,
                       test::kDown,
                       test::kLeft,
                       test::kRight,
                       keytext::Extended(scan::kF1),
                       keytext::Extended(scan::kF10),
                       keytext::Extended(scan::kShiftTab),
                       keytext::Extended(scan::kAltX),
                       keytext::Extended(scan::kHome),
                       keytext::Extended(scan::kDelete)};
  for (const Text& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    Headless h;
    h.clock.deadline = std::chrono::seconds(10);
    DocPageFrame(h.console, "[ FEATURES ]");
    h.keyboard.Type(key);
    h.keyboard.Type(key);
    h.keyboard.Type(test::kEscape);
    EXPECT_EQ(DocPagePrompt(h.console), DocPromptResult::kLeave);
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
    EXPECT_EQ(RowGlyphs(h.console.grid(), 7, 1, 12), "[ FEATURES ]");
    ExpectPromptAtRest(h.console.grid(), kCyanOnBlack);
  }
}

TEST(DocPagePrompt, IgnoredKeyRestartsThePromptAtItsFirstCharacter) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(10);
  h.display.record_frames = true;
  DocPageFrame(h.console, "[ FEATURES ]");
  h.keyboard.Type("x");
  h.keyboard.Type(test::kEscape);
  EXPECT_EQ(DocPagePrompt(h.console), DocPromptResult::kLeave);
  // The window lights columns 18 to 20 only in the first step of a prompt.
  // The first prompt reads "x" in its first step and ends after the second;
  // the restarted prompt then reads Escape in its own first step.
  int first_steps = 0;
  for (const Grid& f : h.display.frames) {
    if (RowAttrs(f, 22, 18, 21) ==
        std::vector<std::uint8_t>{AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightMagenta, colour::kRed)}) {
      ++first_steps;
    }
  }
  EXPECT_EQ(first_steps, 2);
}

TEST(DocPagePrompt, DryScriptKeepsWaiting) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(5);
  DocTitlePage(h.console);
  EXPECT_THROW(DocPagePrompt(h.console), ScriptExhausted);
}

}  // namespace
}  // namespace dacfg
