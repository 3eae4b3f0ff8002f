// SPDX-License-Identifier: MIT
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using test::kBackspace;
using test::kEnter;
using test::kEscape;
using test::kRight;
using test::kUp;

constexpr std::uint8_t kBar = AttributeOf(colour::kLightCyan, colour::kBlack);

class LineEditorTest : public ::testing::Test {
 protected:
  test::Headless h;

  // Types the keys, then Enter, into an editor at (7, 25) of width 40.
  Text Edit(const Text& initial, const std::vector<Text>& keys) {
    h.console.SetColours(colour::kWhite, colour::kBlue);
    for (const Text& k : keys) h.keyboard.Type(k);
    h.keyboard.Type(kEnter);
    return LineEditor(h.console, initial, 7, 25, colour::kLightCyan, 40);
  }
  const Grid& grid() const { return h.console.grid(); }
};

TEST_F(LineEditorTest, EnterAtOnceGivesTheInitialTextOnABlackBar) {
  EXPECT_EQ(Edit("Sam", {}), "Sam");
  EXPECT_EQ(test::RowGlyphs(grid(), 7, 25, 64), "Sam" + std::string(37, ' '));
  EXPECT_TRUE(test::AllAttr(grid(), 7, 25, 64, kBar));
  // The bar ends at its width; the cells beyond keep their own colours.
  EXPECT_EQ(grid()[6][64].attr, AttributeOf(colour::kLightGrey, colour::kBlack));
  EXPECT_EQ(h.console.state().row, 7);
  EXPECT_EQ(h.console.state().column, 28);
  EXPECT_EQ(h.console.state().attribute, kBar);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
}

TEST_F(LineEditorTest, KeysAreAppendedAsDelivered) {
  const struct {
    Text initial;
    std::vector<Text> keys;
    Text result;
  } cases[] = {
      {"", {"a", "b", "c"}, "abc"},           {"", {kBackspace, "x"}, "x"},
      {"abc", {kBackspace, kBackspace}, "a"}, {"", {kUp}, Text("\0H", 2)},
      {"", {kUp, kBackspace}, Text("\0", 1)}, {"", {kEscape, "\t", "z"}, kEscape + "\tz"},
      {"Lo w", {" ", "E"}, "Lo w E"},
  };
  for (const auto& c : cases) EXPECT_EQ(Edit(c.initial, c.keys), c.result);
}

TEST_F(LineEditorTest, TheLimitIsTestedBeforeTheKeyIsAppended) {
  const Text forty(40, 'q');
  EXPECT_EQ(Edit(forty, {"x"}), forty);
  EXPECT_EQ(Edit(forty, {"x", kBackspace, "y", "z"}), Text(39, 'q') + "y");
  // A two-character key at 39 characters: 41, shown one cell beyond the bar.
  EXPECT_EQ(Edit(Text(39, 'q'), {kRight, "x"}), Text(39, 'q') + Text("\0M", 2));
  EXPECT_EQ(grid()[6][63].glyph, 0);
  EXPECT_EQ(grid()[6][64].glyph, 'M');
  EXPECT_EQ(grid()[6][64].attr, kBar);
}

TEST_F(LineEditorTest, ALongerInitialTextDropsKeysUntilBelowTheLimit) {
  const Text long_text(45, 'w');
  EXPECT_EQ(Edit(long_text, {"x"}), long_text);
  EXPECT_EQ(test::RowGlyphs(grid(), 7, 25, 69), std::string(45, 'w'));
  std::vector<Text> keys(6, kBackspace);
  keys.push_back("x");
  EXPECT_EQ(Edit(long_text, keys), Text(39, 'w') + "x");
}

TEST_F(LineEditorTest, TheWholeFieldIsRedrawnAfterEveryKey) {
  EXPECT_EQ(Edit("abcdef", {kBackspace, kBackspace, kBackspace}), "abc");
  EXPECT_EQ(test::RowGlyphs(grid(), 7, 25, 64), "abc" + std::string(37, ' '));
  // Keys that arrive one by one: the display is brought up to date at each
  // wait, so each frame shows the field as drawn after the key before.
  h.display.record_frames = true;
  using std::chrono::milliseconds;
  h.keyboard.Queue(KeyEvent{'a', 0}, milliseconds(10));
  h.keyboard.Queue(KeyEvent{'b', 0}, milliseconds(20));
  h.keyboard.Queue(KeyEvent{key::kEnter, 0}, milliseconds(30));
  EXPECT_EQ(LineEditor(h.console, "", 7, 25, colour::kLightCyan, 40), "ab");
  ASSERT_EQ(h.display.frames.size(), 3u);
  EXPECT_EQ(test::RowGlyphs(h.display.frames[1], 7, 25, 27), "a  ");
  EXPECT_EQ(test::RowGlyphs(h.display.frames[2], 7, 25, 27), "ab ");
}

TEST_F(LineEditorTest, ControlBytesActOnTheGridAsPrinted) {
  // A bell typed into the text rings at every redraw and takes no cell.
  EXPECT_EQ(Edit("", {"\a", "k"}), "\ak");
  // Drawn with "", "\a" and "\ak": two bells.
  EXPECT_EQ(h.display.bells, 2);
  EXPECT_EQ(grid()[6][24].glyph, 'k');
}

}  // namespace
}  // namespace dacfg
