// SPDX-License-Identifier: MIT
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "base/fatal_error.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using test::Headless;

// Runs the 25 by 80 text console against an in-memory display and keyboard, and checks where
// glyphs and the cursor land, how rows scroll, which colours cells take and how key events become
// texts. Nearly all the tests build a fresh Headless, act on its console and read back the grid or
// the state, so nothing carries over between cases. The printing rules sit in one table of
// PrintCase values that a parameterised test walks through. The last test uses a display that
// records every frame, to compare the rows that changed with the rows the console reported.
struct Pos {
  // Both count from 1, as MoveCursor does. Column 81 occurs only as an expected end: it is the
  // pending state after column 80 is filled, and MoveCursor refuses it as a start.
  int row, column;
};

// One printing case: start position, what is printed, where the cursor ends
// and which cells hold which glyphs.
struct PrintCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only letters
  // and digits.
  const char* name;
  Pos start;
  Text text;
  bool line;  // PrintLine instead of PrintText
  Pos end;
  // Lists only the cells worth a look; an empty list checks the cursor alone.
  std::vector<std::pair<Pos, char>> cells;
};

class PrintingRules : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintingRules, PlaceGlyphsAndCursor) {
  const PrintCase& c = GetParam();
  // Starts from a new console for every case, so cells left by another case cannot satisfy an
  // expectation.
  Headless h;
  h.console.MoveCursor(c.start.row, c.start.column);
  if (c.line) {
    h.console.PrintLine(c.text);
  } else {
    h.console.PrintText(c.text);
  }
  EXPECT_EQ(h.console.state().row, c.end.row);
  EXPECT_EQ(h.console.state().column, c.end.column);
  for (const auto& [pos, glyph] : c.cells) {
    // The cast gives both sides the type char, so a glyph byte above 127 would compare equal
    // whether char is signed or not.
    EXPECT_EQ(static_cast<char>(h.console.At(pos.row, pos.column).glyph), glyph)
        << "at " << pos.row << "," << pos.column;
  }
}

// The fit rule moves a text to the next row whole when it would run past column 80: "abc" at
// column 79 needs column 81 and so starts at (4, 1), while at column 78 it ends on column 80 and
// leaves the cursor pending at 81. A text longer than a row wraps instead: 100 glyphs from column
// 1 put 80 on row 2 and 20 on row 3, ending at column 21. Tab stops lie eight apart, so a tab at
// column 75 blanks columns 75 to 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintingRules,
    testing::Values(
        PrintCase{"LineOf80FillsRowAndAdvancesOnce",
                  {5, 1},
                  Text(80, 'x'),
                  true,
                  {6, 1},
                  {{{5, 80}, 'x'}, {{6, 1}, ' '}}},
        PrintCase{"TextOf80LeavesCursorPending", {5, 1}, Text(80, 'x'), false, {5, 81}, {}},
        PrintCase{"FitRuleMovesShortTextToNextRow",
                  {3, 79},
                  "abc",
                  false,
                  {4, 4},
                  {{{4, 1}, 'a'}, {{4, 3}, 'c'}, {{3, 79}, ' '}}},
        PrintCase{"FitsExactlyAtColumn78",
                  {3, 78},
                  "abc",
                  false,
                  {3, 81},
                  {{{3, 78}, 'a'}, {{3, 80}, 'c'}}},
        PrintCase{"HundredGlyphsWrap",
                  {2, 1},
                  Text(100, 'y'),
                  false,
                  {3, 21},
                  {{{2, 80}, 'y'}, {{3, 20}, 'y'}, {{3, 21}, ' '}}},
        PrintCase{"EmptyTextNeverMovesToNextRow", {2, 79}, "", false, {2, 79}, {}},
        PrintCase{"TabAtColumn1PrintsEightBlanks", {2, 1}, "\t|", false, {2, 10}, {{{2, 9}, '|'}}},
        PrintCase{"TabEndsAtPendingColumn", {2, 75}, "\t", false, {2, 81}, {{{2, 80}, ' '}}},
        PrintCase{"BackspaceIsAGlyph", {2, 1}, "\b", false, {2, 2}, {{{2, 1}, '\b'}}},
        PrintCase{"ArrowGlyphsAreGlyphs",
                  {2, 1},
                  CharText(glyph::kPointRight) + CharText(glyph::kPointLeft),
                  false,
                  {2, 3},
                  {{{2, 1}, glyph::kPointRight}, {{2, 2}, glyph::kPointLeft}}},
        PrintCase{"CrAndLfEndTheLine",
                  {2, 5},
                  "a\rb\nc",
                  false,
                  {4, 2},
                  {{{2, 5}, 'a'}, {{3, 1}, 'b'}, {{4, 1}, 'c'}}},
        PrintCase{"VerticalTabHomes",
                  {9, 9},
                  CharText(control::kHome) + "z",
                  false,
                  {1, 2},
                  {{{1, 1}, 'z'}}},
        PrintCase{"RightAtColumn80WrapsOnRows1To23",
                  {23, 80},
                  CharText(control::kCursorRight),
                  false,
                  {24, 1},
                  {}},
        PrintCase{"RightAtColumn80OnRow24StaysPut",
                  {24, 80},
                  CharText(control::kCursorRight),
                  false,
                  {24, 80},
                  {}},
        PrintCase{"LeftAtColumn1GoesUpOnRows2To24",
                  {2, 1},
                  CharText(control::kCursorLeft),
                  false,
                  {1, 80},
                  {}},
        PrintCase{"LeftAtColumn1OnRow1StaysPut",
                  {1, 1},
                  CharText(control::kCursorLeft),
                  false,
                  {1, 1},
                  {}},
        PrintCase{
            "LeftOnRow25StaysPut", {25, 1}, CharText(control::kCursorLeft), false, {25, 1}, {}},
        PrintCase{"UpOnRow1StaysPut", {1, 5}, CharText(control::kCursorUp), false, {1, 5}, {}},
        PrintCase{"UpOnRow25StaysPut", {25, 5}, CharText(control::kCursorUp), false, {25, 5}, {}},
        PrintCase{"DownStopsAtRow24", {24, 5}, CharText(control::kCursorDown), false, {24, 5}, {}},
        PrintCase{"DownFromRow23", {23, 5}, CharText(control::kCursorDown), false, {24, 5}, {}},
        PrintCase{"FitRuleCountsControlBytesToo",
                  {7, 80},
                  "ab",
                  false,
                  {8, 3},
                  {{{7, 80}, ' '}, {{8, 1}, 'a'}, {{8, 2}, 'b'}}}),
    [](const auto& test_info) { return test_info.param.name; });

// A full row leaves its move to the next row pending, and whatever is printed next completes it
// once.
TEST(Console, PendingTextThenCharacterAndEmptyLine) {
  Headless h;
  h.console.MoveCursor(5, 1);
  h.console.PrintText(Text(80, 'x'));
  h.console.PrintText("q");
  EXPECT_EQ(h.console.At(6, 1).glyph, 'q');
  Headless g;
  g.console.MoveCursor(5, 1);
  g.console.PrintText(Text(80, 'x'));
  // The line end takes up the pending move instead of adding its own: the cursor goes to row 6,
  // not row 7.
  g.console.PrintLine("");
  EXPECT_EQ(g.console.state().row, 6);
  EXPECT_EQ(g.console.state().column, 1);
  EXPECT_EQ(g.console.At(6, 1).glyph, ' ');
}

// Row 25 lies outside the region that PrintLine scrolls. The letters t, s and b at the row starts
// show which row each text is on after every step.
TEST(Console, LineEndScrollsRows1To24AndNeverRow25) {
  Headless h;
  h.console.SetColours(colour::kLightGrey, colour::kRed);
  h.console.MoveCursor(1, 1);
  h.console.PrintText("top");
  h.console.MoveCursor(2, 1);
  h.console.PrintText("second");
  h.console.MoveCursor(25, 1);
  h.console.PrintText("bottom");
  // The colours change after the texts are drawn, so the attribute of the row that scrolls in
  // shows that it comes from the colours in force then.
  h.console.SetColours(colour::kGreen, colour::kBlue);
  h.console.MoveCursor(23, 1);
  h.console.PrintLine("");
  EXPECT_EQ(h.console.state().row, 24) << "row 23 advances without scrolling";
  EXPECT_EQ(h.console.At(1, 1).glyph, 't');

  h.console.PrintLine("");  // on row 24: scrolls
  EXPECT_EQ(h.console.state().row, 24);
  EXPECT_EQ(h.console.state().column, 1);
  // "second" has moved from row 2 to row 1, and "top" is gone.
  EXPECT_EQ(h.console.At(1, 1).glyph, 's');
  EXPECT_EQ(h.console.At(24, 1), (Cell{32, AttributeOf(colour::kGreen, colour::kBlue)}));
  EXPECT_EQ(h.console.At(25, 1).glyph, 'b');

  h.console.MoveCursor(25, 7);
  // The glyph is drawn on row 25 before the line end scrolls rows 1 to 24, so it is still at
  // column 7 afterwards.
  h.console.PrintLine("!");  // on row 25: the same scroll, cursor to row 24
  EXPECT_EQ(h.console.state().row, 24);
  EXPECT_EQ(h.console.At(25, 7).glyph, '!');
  EXPECT_EQ(h.console.At(25, 1).glyph, 'b');
}

TEST(Console, FormFeedClearsRows1To24Only) {
  Headless h;
  h.console.MoveCursor(25, 1);
  h.console.PrintText("keep");
  h.console.MoveCursor(10, 1);
  h.console.SetColours(colour::kBlue, colour::kGreen);
  // "zap" is drawn first and then wiped by the form feed, so the blank expected at (10, 1) can
  // only come from the clearing.
  h.console.PrintText("zap" + CharText(control::kFormFeed));
  EXPECT_EQ(h.console.At(10, 1), (Cell{32, AttributeOf(colour::kBlue, colour::kGreen)}));
  EXPECT_EQ(h.console.At(25, 1).glyph, 'k');
  // Clearing also homes the cursor, although printing began on row 10.
  EXPECT_EQ(h.console.state().row, 1);
  EXPECT_EQ(h.console.state().column, 1);
}

TEST(Console, BellRingsAndDoesNotMove) {
  Headless h;
  h.console.MoveCursor(4, 4);
  h.console.PrintText("\a");
  EXPECT_EQ(h.display.bells, 1);
  EXPECT_EQ(h.console.state().column, 4);
}

TEST(Console, Attributes) {
  // The foreground takes the low four bits and the background the next three. White is 15 and
  // keeps only 7 as a background, so light magenta, 13, on white gives 7 * 16 + 13 = 0x7D.
  EXPECT_EQ(AttributeOf(colour::kLightMagenta, colour::kWhite), 0x7D);
  EXPECT_EQ(AttributeOf(colour::kLightGrey, colour::kRed), 0x47);
  // Foreground 17 is colour 1 plus 16; the 16 becomes the top bit, which gives 0x80 + 1.
  EXPECT_EQ(AttributeOf(colour::kBlue + colour::kBlink, colour::kBlack), 0x81)
      << "foreground 16..31 blinks";
  Headless h;
  h.console.SetColours(colour::kBlue, colour::kRed);
  h.console.SetColours(colour::kWhite);
  h.console.PrintText("w");
  EXPECT_EQ(h.console.At(1, 1).attr, AttributeOf(colour::kWhite, colour::kRed))
      << "one value keeps the background";
  h.console.SetColours(colour::kBlue, colour::kBlack);
  // ClearScreen fills all 25 rows, unlike the form feed, which spares row 25.
  h.console.ClearScreen();
  for (int r = 1; r <= 25; ++r)
    EXPECT_TRUE(
        test::AllAttr(h.console.grid(), r, 1, 80, AttributeOf(colour::kBlue, colour::kBlack)));
  h.console.SetColours(colour::kLightGrey, colour::kRed);
  h.console.ClearScreen();
  EXPECT_TRUE(
      test::AllAttr(h.console.grid(), 25, 1, 80, AttributeOf(colour::kLightGrey, colour::kRed)));
}

// Each call has one argument just outside its range: foreground 0 to 31, background and third
// colour 0 to 15, row 1 to 25, column 1 to 80.
TEST(Console, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  const std::function<void(Console&)> calls[] = {
      [](Console& c) { c.SetColours(32); },    [](Console& c) { c.SetColours(1, 16); },
      [](Console& c) { c.SetColours(-1); },    [](Console& c) { c.SetColours(1, 1, 16); },
      [](Console& c) { c.MoveCursor(0, 1); },  [](Console& c) { c.MoveCursor(26, 1); },
      [](Console& c) { c.MoveCursor(1, 81); }, [](Console& c) { c.MoveCursor(1, 0); },
  };
  for (const auto& call : calls) {
    Headless h;
    try {
      call(h.console);
      // Reached only when the call returns without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const FatalErrorException& e) {
      EXPECT_EQ(e.code, ErrorCode::kIllegalFunctionCall);
    }
  }
  // The upper limits themselves are accepted, so an off-by-one in the range checks shows from this
  // side too.
  Headless h;
  h.console.MoveCursor(25, 80);
  h.console.SetColours(colour::kWhite + colour::kBlink, colour::kWhite, colour::kWhite);
  // The third colour leaves the attribute as the first two make it.
  EXPECT_EQ(h.console.state().attribute,
            AttributeOf(colour::kWhite + colour::kBlink, colour::kWhite));
}

TEST(PollKey, KeyTexts) {
  const struct {
    // Character code first, then scan code. A code of 0 means the key is told by its scan code
    // alone.
    KeyEvent key;
    Text text;
  } cases[] = {
      {{'a', 0}, "a"},
      {{key::kEnter, 0}, Text(keytext::kEnter)},
      {{key::kEscape, 0}, Text(keytext::kEscape)},
      {{3, 0}, "\x03"},
      {{0, scan::kUp}, Text(keytext::kUp)},
      {{0, scan::kDown}, Text(keytext::kDown)},
      {{0, scan::kF1}, keytext::Extended(scan::kF1)},
      {{0, scan::kF12}, keytext::Extended(scan::kF12)},
      {{0, scan::kShiftTab}, keytext::Extended(scan::kShiftTab)},
      {{0, scan::kAltA}, keytext::Extended(scan::kAltA)},
      {{key::kCtrlBreak, 0}, ""},
      {{0, scan::kCtrlUp}, ""},    // not a key of the table
      {{0, scan::kAltP + 1}, ""},  // Alt+[: not a letter
      {{0, scan::kKeypadMinus}, ""},
  };
  for (const auto& c : cases) {
    Headless h;
    h.keyboard.Queue(c.key);
    EXPECT_EQ(h.console.PollKey(), c.text) << int(c.key.code) << "/" << int(c.key.scan);
    // The first poll took the key off the queue, so a second one finds nothing and returns an
    // empty text without waiting.
    EXPECT_EQ(h.console.PollKey(), "") << "one key per poll";
  }
}

TEST(FatalReport, LineNamesMessageModuleAndAddress) {
  try {
    FatalError(ErrorCode::kDiskFull);
  } catch (const FatalErrorException& e) {
    const std::string line = FatalReportLine(e);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The address itself is not compared; the next check fixes just its width.
    EXPECT_EQ(line.rfind("Disk full in module CONSOLE_ at address ", 0), 0u) << line;
    EXPECT_EQ(line.size(), std::string("Disk full in module CONSOLE_ at address 0000:0000").size());
  }
  EXPECT_STREQ(ErrorMessageOf(static_cast<ErrorCode>(75)), "Path/File access error");
  // A code without a message of its own falls back to a general text.
  EXPECT_STREQ(ErrorMessageOf(static_cast<ErrorCode>(99)), "Unprintable error");
}

TEST(Teletype, WritesAtCursorKeepingColoursAndScrollsAll25Rows) {
  Headless h;
  h.console.SetColours(colour::kYellow, colour::kBlue);
  h.console.ClearScreen();
  h.console.MoveCursor(1, 1);
  h.console.PrintText("first");
  h.console.MoveCursor(25, 3);
  // "ab" lands on row 25 at columns 3 and 4, the CR goes to column 1, and the LF scrolls the whole
  // screen up. That leaves 'a' at (24, 3) and puts 'X' at (25, 1).
  h.console.WriteTeletype("ab\r\nX");
  EXPECT_EQ(h.console.At(25, 1).glyph, 'X');
  EXPECT_EQ(h.console.At(24, 3).glyph, 'a') << "row 25 scrolled up with the rest";
  EXPECT_EQ(h.console.At(24, 3).attr, AttributeOf(colour::kYellow, colour::kBlue));
  EXPECT_EQ(h.console.At(1, 1).glyph, ' ') << "row 1 scrolled away";
  EXPECT_EQ(h.console.At(25, 1).attr, AttributeOf(colour::kYellow, colour::kBlue));
}

// A display that keeps each presented grid with the rows the console said
// it wrote since the previous one.
class ChangeRecorder : public Display {
 public:
  // Keeps just the latest mask, so the console has to report the rows before the Present they
  // belong to.
  void RowsChanged(std::uint32_t rows) override { rows_ = rows; }
  // Stores a copy of the grid, because the console goes on drawing into its own after this
  // returns.
  void Present(const Grid& grid, int, int) override { shown.push_back({grid, rows_}); }
  void Bell() override {}
  struct Shown {
    Grid grid;
    // Bit r stands for row r + 1.
    std::uint32_t rows;
  };
  std::vector<Shown> shown;

 private:
  std::uint32_t rows_ = 0;
};

TEST(ConsoleChangedRows, EveryRowThatChangedIsReported) {
  ChangeRecorder display;
  test::VirtualClock clock;
  test::ScriptedKeyboard keyboard(clock);
  Console console(display, keyboard, clock);
  // Gives the loop a frame to compare its first step with.
  console.Present();
  // With 25 rows the mask is 0x1FFFFFF, one bit for each row.
  ASSERT_EQ(display.shown.back().rows, (1u << kRows) - 1) << "the first present is whole";
  // Prints of glyphs and control bytes (tab, line ends, form feed, cursor
  // moves) from every row, scrolling from rows 24 and 25, clearing, and the
  // teletype path, with colours that change.
  const Text pieces[] = {"x",    Text(100, 'y'), "a\tb",   "\r\n",
                         "\x0c", "z\x1c\x1dw",   "\x0b q", Text(80, '=')};
  // A fixed seed rather than a random one, so that a failing step number can be run again.
  unsigned seed = 12345;
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // Drops the low 16 bits, which repeat with short periods in a generator of this kind.
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    console.SetColours(static_cast<int>(next(16)), static_cast<int>(next(8)));
    console.MoveCursor(static_cast<int>(next(kRows)) + 1, static_cast<int>(next(kColumns)) + 1);
    // Of 20 values, one clears, one writes by teletype, eight print a text and ten print a line.
    // Line ends are the most frequent because they cause the scrolling, which changes many rows at
    // once.
    const unsigned op = next(20);
    if (op == 0) {
      console.ClearScreen();
    } else if (op == 1) {
      console.WriteTeletype("report\r\n\n");
    } else if (op < 10) {
      console.PrintText(pieces[next(std::size(pieces))]);
    } else {
      console.PrintLine(pieces[next(std::size(pieces))]);
    }
    console.Present();
    // The frame before the latest; it exists from the first step on, thanks to the Present ahead
    // of the loop.
    const Grid& before = display.shown[display.shown.size() - 2].grid;
    const ChangeRecorder::Shown& now = display.shown.back();
    for (int r = 0; r < kRows; ++r) {
      // The check goes one way: a reported row may be unchanged, but a changed row must be
      // reported, or a display that redraws only reported rows would show old cells.
      if (now.grid[r] != before[r]) {
        ASSERT_NE((now.rows >> r) & 1, 0u) << "row " << r + 1 << " changed unreported, step " << i;
      }
    }
  }
}

}  // namespace
}  // namespace dacfg
