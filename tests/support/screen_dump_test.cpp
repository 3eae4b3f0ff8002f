// SPDX-License-Identifier: MIT
#include "support/screen_dump.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"

namespace dacfg::test {
namespace {

constexpr std::string_view kBlankRow =
    "                                                                                ";

TEST(ScreenDump, RowsOfGlyphsAndAttributesWithALegend) {
  Grid grid{};
  grid[0][0] = Cell{glyph::kDoubleTopLeft, AttributeOf(colour::kWhite, colour::kBlue)};
  grid[0][1] = Cell{'A', AttributeOf(colour::kYellow + colour::kBlink, colour::kRed)};
  grid[24][79] = Cell{0, AttributeOf(colour::kWhite, colour::kBlue)};
  const std::string dump = ScreenDump(grid);

  std::string expected = "01 c|╔A" + std::string(kBlankRow.substr(2)) + "|\n";
  // Letters go to the attributes in the order they first appear.
  expected += "   a|ab" + std::string(78, 'c') + "|\n";
  for (int row = 2; row <= 24; ++row) {
    expected += (row < 10 ? "0" : "") + std::to_string(row) + " c|" + std::string(kBlankRow) +
                "|\n   a|" + std::string(80, 'c') + "|\n";
  }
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
    changed[12][40] = c.cell;
    const ::testing::AssertionResult result = ScreenIs(changed, golden);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("row 13"), std::string::npos) << result.message();
  }
}

}  // namespace
}  // namespace dacfg::test
