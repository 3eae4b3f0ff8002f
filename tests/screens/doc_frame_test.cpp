// SPDX-License-Identifier: MIT
#include "screens/doc_frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"
#include "support/repeat.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::AllAttr;
using test::Headless;
using test::Repeat;
using test::RowAttrs;
using test::RowGlyphs;
using test::ScriptExhausted;

constexpr std::uint8_t kBlueOnBlack = AttributeOf(colour::kBlue, colour::kBlack);
constexpr std::uint8_t kCyanOnBlack = AttributeOf(colour::kLightCyan, colour::kBlack);

// row and column count from 1, as the screen does, while the grid counts from 0: row 22, column 62
// is grid[21][61].
std::uint8_t Glyph(const Grid& grid, int row, int column) {
  return grid[row - 1][column - 1].glyph;
}

// Both ends count. Only the space glyph passes, and colours are not looked at, so the tests pair
// this with AllAttr; with from beyond to it returns true.
bool RowBlank(const Grid& grid, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    if (Glyph(grid, row, c) != ' ') return false;
  }
  return true;
}

TEST(DocTitlePage, LogoTaglineAndNoticeCellForCell) {
  Headless h;
  DocTitlePage(h.console);
  // On the screen cleared in blue on black: each logo row is one print in
  // light red, so its attribute shows its length. The logo uses block glyphs
  // only; the maker's notice is 10 blanks and 59 characters in light green.
  constexpr std::string_view kRows = R"(
02 c|  █████▄  ██  ▄████▄  ██            ▄████▄  ██████  ██      ▄████▄  ▄████████   |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaa|
03 c|  ██  ██  ██  ██  ██  ██      ▄▄▄▄  ██  ██    ██    ██      ██  ██  ██▄▄▄▄▄     |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaa|
04 c|  ██  ██  ██  ██████  ██      ▀▀▀▀  ██████    ██    ██      ██████   ▀▀▀▀██     |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaa|
05 c|  █████▀  ██  ██  ██  ██████        ██  ██    ██    ██████  ██  ██  ▀█████▀     |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaa|
10 c|                       The ULTIMATE in On-Line BBS Lists                        |
   a|ccccccccccccccccccccccccccccccccccccccccccccccccccccccccaaaaaaaaaaaaaaaaaaaaaaaa|
12 c|          Copyright (c) by Vondrelix Development. All rights reserved           |
   a|dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddaaaaaaaaaaa|
b: light red on black
c: light cyan on black
d: light green on black
)";
  // kRows lists only the rows that carry something; the rest must equal the cleared screen. Letter
  // a has no legend line because it is that screen's own attribute, here blue on black.
  EXPECT_TRUE(test::ScreenIs(h.console.grid(), test::ClearedScreen(kBlueOnBlack), kRows));
}

TEST(DocTitlePage, ClearsWhatWasOnTheScreen) {
  Headless h;
  // White on red with a full row of X spoils both glyph and colour of row 20, which the title page
  // leaves bare, so only a real clear can pass both checks below.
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
  // The box's top and left edges in black on blue, its right and bottom
  // edges in light cyan, the title in yellow from column 19; outside the box
  // and below the heading the screen cleared in light cyan on black.
  constexpr std::string_view kRows = R"(
02 c|  ┌──────────────────────────────────────────────────────────────────────────┐  |
   a|aabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbcaa|
03 c|  │               Dial-Atlas On-Line BBS List Documentation                  │  |
   a|aabddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddcaa|
04 c|  └──────────────────────────────────────────────────────────────────────────┘  |
   a|aabcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccaa|
07 c|[ FEATURES ]                                                                    |
   a|eeeeeeeeeeeeaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
08 c|▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                                |
   a|ffffffffffffffffffffffffffffffffffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
b: black on blue
c: light cyan on blue
d: yellow on blue
e: white on black
f: light magenta on black
)";
  EXPECT_TRUE(test::ScreenIs(h.console.grid(), test::ClearedScreen(kCyanOnBlack), kRows));
}

TEST(DocPageFrame, HeadingUnderlineAndCursor) {
  Headless h;
  h.console.SetColours(colour::kWhite, colour::kRed);
  h.console.MoveCursor(15, 1);
  h.console.PrintLine(std::string(80, 'X'));
  DocPageFrame(h.console, "[ FILES INCLUDED ] (Continued)");
  const Grid& g = h.console.grid();

  // The heading has 30 characters: white stops at column 30 and the 50 cells after it keep the
  // cleared colour.
  EXPECT_EQ(RowGlyphs(g, 7), "[ FILES INCLUDED ] (Continued)" + std::string(50, ' '));
  EXPECT_TRUE(AllAttr(g, 7, 1, 30, AttributeOf(colour::kWhite, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 7, 31, 80, kCyanOnBlack));

  // The underline is 48 wide whatever the heading's length: the 12 characters of "[ FEATURES ]" in
  // the test above get the same 48.
  EXPECT_EQ(RowGlyphs(g, 8), Repeat("▀", 48) + std::string(32, ' '));
  EXPECT_TRUE(AllAttr(g, 8, 1, 48, AttributeOf(colour::kLightMagenta, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 8, 49, 80, kCyanOnBlack));

  // Rows with nothing of the frame on them. Row 15 held the X characters, so it shows that the
  // frame clears the screen first.
  for (int row : {5, 6, 9, 10, 15, 21, 22, 23, 24, 25}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(RowBlank(g, row, 1, 80));
    EXPECT_TRUE(AllAttr(g, row, 1, 80, kCyanOnBlack));
  }
  // The frame leaves the cursor at the first body row in the body colour, so page text can be
  // printed straight after it without positioning.
  EXPECT_EQ(h.console.state().row, 10);
  EXPECT_EQ(h.console.state().column, 1);
  EXPECT_EQ(h.console.state().attribute, kCyanOnBlack);
}

// The prompt with no cell lit by the moving window. Its text fills columns 18 to 61 of row 22 in
// light magenta on red; its shadow is the half block in column 62 and 44 more on row 23, shifted
// one column right to 19 to 62. outside is the attribute the page was cleared in, which the prompt
// must not disturb around it.
void ExpectPromptAtRest(const Grid& g, std::uint8_t outside) {
  EXPECT_EQ(RowGlyphs(g, 22, 18, 62), " Press [ENTER] to continue or [ESC] to quit ▄");
  EXPECT_TRUE(AllAttr(g, 22, 18, 61, AttributeOf(colour::kLightMagenta, colour::kRed)));
  EXPECT_EQ(g[21][61].attr, AttributeOf(colour::kDarkGrey, colour::kBlack));
  EXPECT_EQ(RowGlyphs(g, 23, 19, 62), Repeat("▀", 44));
  EXPECT_TRUE(AllAttr(g, 23, 19, 62, AttributeOf(colour::kDarkGrey, colour::kBlack)));
  EXPECT_TRUE(RowBlank(g, 23, 1, 18));
  EXPECT_TRUE(AllAttr(g, 23, 1, 18, outside));
  EXPECT_TRUE(AllAttr(g, 22, 63, 80, outside));
  EXPECT_TRUE(AllAttr(g, 23, 63, 80, outside));
}

TEST(DocPagePrompt, EnterContinuesInCyanOnBlack) {
  Headless h;
  // The clock is scripted. The deadline bounds the wait, so a prompt that misses its key ends in
  // ScriptExhausted, as in DryScriptKeepsWaiting, rather than looping for ever.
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
  // The title page clears in blue on black, so the cells around the prompt must show that
  // attribute and not the cyan of the text pages.
  DocTitlePage(h.console);
  h.keyboard.Type(test::kEscape);
  EXPECT_EQ(DocPagePrompt(h.console), DocPromptResult::kLeave);
  ExpectPromptAtRest(h.console.grid(), kBlueOnBlack);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
}

TEST(DocPagePrompt, OtherKeysAreIgnored) {
  // H, P, K and M are plain letters here, though they are also the second bytes of the PC codes
  // for the arrow keys listed further down; neither form may end the prompt. "\n" is in the list
  // too: it does not count as the Enter key.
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
    // The key comes twice, so the second one meets a prompt that has already restarted. Escape
    // then has to be the third key taken, which leaves none waiting.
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
    // Column 21 in light magenta shows that the lit stretch ends at column 20, so a wider or
    // shifted window is not counted as a first step.
    if (RowAttrs(f, 22, 18, 21) ==
        std::vector<std::uint8_t>{AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightCyan, colour::kRed),
                                  AttributeOf(colour::kLightMagenta, colour::kRed)}) {
      ++first_steps;
    }
  }
  // One for the prompt as called and one for its restart after "x". A prompt that carried on from
  // where it stood would give 1.
  EXPECT_EQ(first_steps, 2);
}

TEST(DocPagePrompt, DryScriptKeepsWaiting) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(5);
  DocTitlePage(h.console);
  // With no key queued the prompt has no result to return; only the scripted clock, reaching its 5
  // seconds, ends it.
  EXPECT_THROW(DocPagePrompt(h.console), ScriptExhausted);
}

}  // namespace
}  // namespace dacfg
