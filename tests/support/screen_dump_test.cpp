// SPDX-License-Identifier: MIT
#include "support/screen_dump.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"

namespace dacfg::test {
namespace {

// Checks the golden-screen text both ways: ScreenDump writes a grid as text, and ScreenIs compares
// a grid with such text, given whole or as a base with changed rows over it. Grids are set cell by
// cell at indices from 0, while the dump and the messages count rows from 1. Expected rows are cut
// from the 80 blanks below, so that each keeps its full width. The failure tests look for a
// fragment of the message, which therefore has to keep that wording.
constexpr std::string_view kBlankRow =
    "                                                                                ";

TEST(ScreenDump, RowsOfGlyphsAndAttributesWithALegend) {
  Grid grid{};
  grid[0][0] = Cell{glyph::kDoubleTopLeft, AttributeOf(colour::kWhite, colour::kBlue)};
  grid[0][1] = Cell{'A', AttributeOf(colour::kYellow + colour::kBlink, colour::kRed)};
  grid[24][79] = Cell{0, AttributeOf(colour::kWhite, colour::kBlue)};
  const std::string dump = ScreenDump(grid);

  // "╔" is three bytes but one column, so the cut counts columns: two glyphs and the 78 blanks
  // left after substr(2) make 80.
  std::string expected = "01 c|╔A" + std::string(kBlankRow.substr(2)) + "|\n";
  // Letters go to the attributes in the order they first appear.
  expected += "   a|ab" + std::string(78, 'c') + "|\n";
  for (int row = 2; row <= 24; ++row) {
    // Row numbers are padded to two digits, "02" to "09", and these rows hold nothing but the
    // grid's initial cells, hence 80 times c.
    expected += (row < 10 ? "0" : "") + std::to_string(row) + " c|" + std::string(kBlankRow) +
                "|\n   a|" + std::string(80, 'c') + "|\n";
  }
  // The last cell repeats the attribute of the first, so it gets the letter a again and no fourth
  // letter appears.
  expected += "25 c|" + std::string(kBlankRow.substr(1)) + "␀|\n";
  expected += "   a|" + std::string(79, 'c') + "a|\n";
  expected += "a: white on blue\nb: yellow on red, blinking\nc: light grey on black\n";
  EXPECT_EQ(dump, expected);
}

TEST(ScreenDump, ScreenIsTellsEveryDifference) {
  Grid grid{};
  const std::string golden = ScreenDump(grid);
  EXPECT_TRUE(ScreenIs(grid, golden));
  EXPECT_TRUE(ScreenIs(grid, "\n" + golden)) << "a raw string may start on its own line";

  const struct {
    const char* name;
    Cell cell;
  } changes[] = {
      {"another glyph", Cell{'x', AttributeOf(colour::kLightGrey, colour::kBlack)}},
      {"NUL is no blank", Cell{0, AttributeOf(colour::kLightGrey, colour::kBlack)}},
      {"another colour", Cell{glyph::kBlank, AttributeOf(colour::kLightGrey, colour::kBlue)}},
      {"blinking", Cell{glyph::kBlank, AttributeOf(colour::kLightGrey + colour::kBlink, 0)}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    Grid changed{};
    // Each case starts from a fresh grid, so one cell alone makes the difference; row index 12 is
    // row 13 in the message.
    changed[12][40] = c.cell;
    const ::testing::AssertionResult result = ScreenIs(changed, golden);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("row 13"), std::string::npos) << result.message();
  }
}

// Row 3 of a cleared screen with an "x" in white on blue in column 1.
std::string Row3(char letter) {
  // Only column 1 takes `letter`; the other 79 use a, so a legend that redefines a recolours the
  // whole row.
  return "03 c|x" + std::string(kBlankRow.substr(1)) + "|\n   a|" + letter + std::string(79, 'a') +
         "|\n";
}

TEST(ScreenDump, ChangedRowsStandInForTheirRowsOfTheBase) {
  const std::string base = ClearedScreen(AttributeOf(colour::kLightGrey, colour::kBlack));
  EXPECT_TRUE(ScreenIs(Grid{}, base)) << "the cleared screen is the grid's first state";
  Grid grid{};
  grid[2][0] = Cell{'x', AttributeOf(colour::kWhite, colour::kBlue)};
  // The letter b is named by the rows' own legend, a is the base's.
  const std::string rows = Row3('b') + "b: white on blue\n";
  EXPECT_TRUE(ScreenIs(grid, base, rows));

  EXPECT_FALSE(ScreenIs(Grid{}, base, rows)) << "row 3 as the base has it";
  Grid elsewhere = grid;
  // Index 20 is row 21, which the changed rows do not list: rows taken from the base are still
  // compared.
  elsewhere[20][5].glyph = 'y';
  const ::testing::AssertionResult other_row = ScreenIs(elsewhere, base, rows);
  EXPECT_FALSE(other_row);
  EXPECT_NE(std::string(other_row.message()).find("row 21"), std::string::npos)
      << other_row.message();
  // A letter of the rows' legend wins over the base's.
  const std::string grey_x = Row3('a') + "a: white on blue\n";
  // Without a legend, a keeps the base's light grey on black, so the glyphs agree and the colour
  // of the x alone differs.
  EXPECT_FALSE(ScreenIs(grid, base, Row3('a')));
  EXPECT_FALSE(ScreenIs(grid, base, grey_x)) << "every a of row 3 is then white on blue";
}

TEST(ScreenDump, ChangedRowsThatCannotStandFailWithTheReason) {
  const std::string base = ClearedScreen(AttributeOf(colour::kLightGrey, colour::kBlack));
  const struct {
    const char* name;
    std::string rows;
    const char* reason;
  } cases[] = {
      {"the base's own row",
       "03 c|" + std::string(kBlankRow) + "|\n   a|" + std::string(80, 'a') + "|\n",
       "leave it out"},
      {"a letter no legend names", Row3('z'), "no colour for the letter z"},
      {"a colour that does not exist", Row3('b') + "b: pink on black\n", "no colour is called"},
      {"a short row", "03 c|x|\n   a|a|\n", "not 80 cells wide"},
      {"a glyph line without its attributes", "03 c|x" + std::string(kBlankRow.substr(1)) + "|\n",
       "not a row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The blank grid equals the base, so in the first case the failure can come only from the rule
    // against repeating a base row.
    const ::testing::AssertionResult result = ScreenIs(Grid{}, base, c.rows);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(c.reason), std::string::npos) << result.message();
  }
  // This base is a single row. The changed row also repeats it, yet the message has to give the
  // base's row count.
  const ::testing::AssertionResult no_base =
      ScreenIs(Grid{}, Row3('a') + "a: light grey on black\n", Row3('a'));
  EXPECT_FALSE(no_base);
  EXPECT_NE(std::string(no_base.message()).find("not 25"), std::string::npos) << no_base.message();
}

}  // namespace
}  // namespace dacfg::test
