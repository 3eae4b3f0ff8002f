// SPDX-License-Identifier: MIT
#include "screens/site_info_screen.hpp"

#include <gtest/gtest.h>

#include <iterator>

#include "console/pc_colours.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::kBackspace;
using test::kDown;
using test::kEnter;
using test::kEscape;
using test::kRight;
using test::kUp;
using test::RowGlyphs;

// The frame's colour is also that of each label that is not selected.
constexpr std::uint8_t kFrame = AttributeOf(colour::kWhite, colour::kBlue);
constexpr std::uint8_t kValue = AttributeOf(colour::kLightCyan, colour::kBlue);
constexpr std::uint8_t kSelected = AttributeOf(colour::kBlue, colour::kWhite);
constexpr std::uint8_t kHint = AttributeOf(colour::kLightCyan, colour::kBlack);
// Colour of row 22 to the right of the hint; the blanks before the hint's text belong to the hint
// and take kHint.
constexpr std::uint8_t kNoHint = AttributeOf(colour::kBlue, colour::kBlack);

// Where a line's label stands, 1-based, and the exact glyphs that change colour when the line is
// selected.
struct LineLabel {
  int row;
  int column;
  std::string text;
};
// In menu order: line n is kLabels[n - 1]. The blanks around the last text are part of its
// highlight, which covers columns 31 to 50.
const LineLabel kLabels[] = {{7, 7, "SysOp First Name:"},
                             {9, 7, "SysOp Last Name :"},
                             {11, 7, "BBS Name        :"},
                             {13, 7, "Upload Toggle (YES=On NO=Off):"},
                             {15, 31, " Exit configuration "}};
// Same order as kLabels. The exit line has an empty hint, so with it selected the whole of row 22
// is blank in kNoHint.
const std::string kHints[] = {
    std::string(22, ' ') + "Enter SysOp's first name (No Alias)",
    std::string(22, ' ') + "Enter SysOp's last name (No Alias)",
    std::string(27, ' ') + "Enter Bulletin Board name",
    std::string(22, ' ') + "Upload toggle switch (YES=ON NO=OFF)",
    "",
};

// Drives SiteInfoScreen with keys queued beforehand, then looks at the grid and the program state
// it leaves. State and grid last for the whole test, so a test that runs the screen again sees
// what the earlier run stored.
class SiteInfoScreenTest : public ::testing::Test {
 protected:
  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  // Refers into program and so has to be declared after it.
  ProgramState& s = program.state;

  void Keys(const std::vector<Text>& keys) {
    for (const Text& k : keys) h.keyboard.Type(k);
  }
  // Runs the screen on the keys; they must leave it.
  ScreenId Run(const std::vector<Text>& keys) {
    Keys(keys);
    const ScreenId next = SiteInfoScreen(program);
    // A key left over would mean that the screen ended earlier than the test meant it to.
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
    return next;
  }
  // Runs the screen until the keys run out.
  void RunDry(const std::vector<Text>& keys) {
    Keys(keys);
    // For keys that do not leave the screen: its next read finds the script empty and throws, and
    // the grid stays as last drawn, ready for checking.
    EXPECT_THROW(SiteInfoScreen(program), test::ScriptExhausted);
  }
  const Grid& grid() const { return h.console.grid(); }

  // The selected line's label is highlighted, every other one plain, and
  // row 22 holds the selected line's hint.
  void ExpectSelected(int line) {
    for (int i = 1; i <= static_cast<int>(std::size(kLabels)); ++i) {
      const LineLabel& l = kLabels[i - 1];
      // The last column is inclusive: the first label has 17 glyphs from column 7, so it ends at 7
      // + 17 - 1 = 23.
      const int last = l.column + static_cast<int>(l.text.size()) - 1;
      EXPECT_EQ(RowGlyphs(grid(), l.row, l.column, last), l.text);
      EXPECT_TRUE(test::AllAttr(grid(), l.row, l.column, last, i == line ? kSelected : kFrame))
          << "line " << i << " with line " << line << " selected";
    }
    const std::string& hint = kHints[line - 1];
    EXPECT_EQ(RowGlyphs(grid(), 22), hint + std::string(80 - hint.size(), ' '));
    // For the exit line this is 0: the kHint range 1 to 0 holds no column, and the kNoHint range
    // is the full 1 to 80.
    const int hint_end = static_cast<int>(hint.size());
    EXPECT_TRUE(test::AllAttr(grid(), 22, 1, hint_end, kHint));
    EXPECT_TRUE(test::AllAttr(grid(), 22, hint_end + 1, 80, kNoHint));
  }
};

TEST_F(SiteInfoScreenTest, TheBoxIsDrawnOverTheScreenWithLine1Selected) {
  // Row 3 lies above the box, which takes rows 6 to 16, so this text shows whether the screen is
  // cleared first.
  h.console.MoveCursor(3, 1);
  h.console.PrintText("outside the box");
  s.sysop_first_name = "Ann";
  s.sysop_last_name = "Lee";
  s.bbs_name = "The Board";
  EXPECT_EQ(Run({kEscape}), ScreenId::kMain);

  // Drawn over what was there (a fresh screen, blanks in light grey on black,
  // and the text on row 3), the values in light cyan, line 1 selected.
  constexpr std::string_view kRows = R"(
03 c|outside the box                                                                 |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
06 c|    ╔──────────────────────────── Site Info ───────────────────────────────╗    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
07 c|    ║ SysOp First Name: Ann                                                ║    |
   a|aaaabbcccccccccccccccccbdddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
08 c|    ║                                                                      ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
09 c|    ║ SysOp Last Name : Lee                                                ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbdddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
10 c|    ║                                                                      ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
11 c|    ║ BBS Name        : The Board                                          ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbdddddddddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
12 c|    ║                                                                      ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
13 c|    ║ Upload Toggle (YES=On NO=Off): YES                                   ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbdddbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
14 c|    ║                                                                      ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
15 c|    ║                          Exit configuration                          ║    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
16 c|    ╚──────────────────────────────────────────────────────────────────────╝    |
   a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaa|
22 c|                      Enter SysOp's first name (No Alias)                       |
   a|eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeefffffffffffffffffffffff|
b: white on blue
c: blue on light grey
d: light cyan on blue
e: light cyan on black
f: blue on black
)";
  EXPECT_TRUE(test::ScreenIs(
      grid(), test::ClearedScreen(AttributeOf(colour::kLightGrey, colour::kBlack)), kRows));
  ExpectSelected(1);
  // Shown as switched on, which is no edit.
  EXPECT_EQ(s.upload_toggle, "YES");
  EXPECT_FALSE(s.config_changed);
}

TEST_F(SiteInfoScreenTest, DigitAndArrowKeysMoveWithWrapAround) {
  const struct {
    std::vector<Text> keys;
    int line;
  } cases[] = {
      {{"2"}, 2},
      {{kDown, kDown}, 3},
      {{"P", "2", "2"}, 4},
      {{kUp}, 5},
      {{"8"}, 5},
      {{"H", "H"}, 4},
      {{kDown, kDown, kDown, kDown, kDown}, 1},
      {{"2", "2", "2", "2", "2", "2"}, 2},
      {{"p", "h", "x", "0", kRight, kBackspace}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    RunDry(c.keys);
    ExpectSelected(c.line);
    EXPECT_FALSE(s.config_changed);
  }
}

TEST_F(SiteInfoScreenTest, EnterAndEnterKeepsTheValueAndMovesOn) {
  s.sysop_first_name = "Ann";
  // Had line 2's editor opened, Escape would be typed into it.
  EXPECT_EQ(Run({kEnter, kEnter, kEscape}), ScreenId::kMain);
  EXPECT_EQ(s.sysop_first_name, "Ann");
  // Closing the editor with Enter counts as a change even when the text is the same; moving
  // between lines does not.
  EXPECT_TRUE(s.config_changed);
  ExpectSelected(2);
}

TEST_F(SiteInfoScreenTest, AnEditStoresTheTextAsTypedAndRedrawsTheValue) {
  s.bbs_name = "Old long board name";
  h.keyboard.Type(kDown);
  h.keyboard.Type(kDown);
  h.keyboard.Type(kEnter);
  // The editor opens with the old value in it, so its 19 characters have to be deleted before
  // typing.
  for (int i = 0; i < 19; ++i) h.keyboard.Type(kBackspace);
  h.keyboard.TypeText(" my bbs ");
  EXPECT_EQ(Run({kEnter, "8", kEscape}), ScreenId::kMain);
  // The blanks at both ends are kept.
  EXPECT_EQ(s.bbs_name, " my bbs ");
  EXPECT_TRUE(s.config_changed);
  // The value area is columns 25 to 64. The new text fills 8 of its 40 columns, and the rest must
  // be blank or the tail of the longer old name would show.
  EXPECT_EQ(RowGlyphs(grid(), 11, 25, 64), " my bbs " + std::string(32, ' '));
  EXPECT_TRUE(test::AllAttr(grid(), 11, 25, 64, kValue));
  ExpectSelected(3);
}

TEST_F(SiteInfoScreenTest, EachNameLineEditsItsOwnValue) {
  Run({kEnter, "a", kEnter, kEnter, "b", kEnter, kEnter, "c", kEnter, kEscape});
  EXPECT_EQ(s.sysop_first_name, "a");
  EXPECT_EQ(s.sysop_last_name, "b");
  EXPECT_EQ(s.bbs_name, "c");
  EXPECT_EQ(s.upload_toggle, "YES");  // Enter on line 3 did not flip line 4
  EXPECT_EQ(
      RowGlyphs(grid(), 7, 25, 25) + RowGlyphs(grid(), 9, 25, 25) + RowGlyphs(grid(), 11, 25, 25),
      "abc");
}

TEST_F(SiteInfoScreenTest, AValueIsCutTo40Characters) {
  h.keyboard.Type(kEnter);
  // One short of the limit, so that the two bytes of the Right key fall on either side of it.
  h.keyboard.TypeText(Text(39, 'n'));
  EXPECT_EQ(Run({kRight, kEnter, kEscape}), ScreenId::kMain);
  // The editor gave 41 characters, the 39 letters and Right's two bytes; the
  // screen keeps the first 40.
  EXPECT_EQ(s.sysop_first_name, Text(39, 'n') + Text(1, '\0'));
  // The zero byte in the fortieth place, column 64, shows as a blank but still has the value's
  // colour.
  EXPECT_EQ(RowGlyphs(grid(), 7, 25, 64), std::string(39, 'n') + " ");
  EXPECT_TRUE(test::AllAttr(grid(), 7, 25, 64, kValue));
}

TEST_F(SiteInfoScreenTest, EscapeInTheEditorIsTyped) {
  EXPECT_EQ(Run({kEnter, kEscape, kEnter, kEscape}), ScreenId::kMain);
  EXPECT_EQ(s.sysop_first_name, kEscape);
  ExpectSelected(2);
}

// Letter case does not matter, and either word flips to the other in capitals. Another text such
// as "Y" stays as it is, while an empty one ends as "NO", just as "YES" does.
TEST_F(SiteInfoScreenTest, TheUploadToggleFlipsOnlyYesAndNo) {
  const struct {
    Text before;
    Text after;
  } cases[] = {
      {"YES", "NO"}, {"yes", "NO"}, {"NO", "YES"}, {"No", "YES"}, {"Y", "Y"}, {"", "NO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    s.upload_toggle = c.before;
    // The state carries over from case to case, so without this reset the check below would pass
    // on the flag of the case before.
    s.config_changed = false;
    RunDry({kUp, kUp, kEnter});
    EXPECT_EQ(s.upload_toggle, c.after);
    // Set even for "Y", whose text does not change.
    EXPECT_TRUE(s.config_changed);
    // Blank-filled to three columns, so the S of "YES" must be gone once "NO" is drawn.
    EXPECT_EQ(RowGlyphs(grid(), 13, 38, 40), c.after + std::string(3 - c.after.size(), ' '));
    ExpectSelected(5);
  }
}

TEST_F(SiteInfoScreenTest, Line5LeavesToTheMainScreen) {
  EXPECT_EQ(Run({kUp, kEnter}), ScreenId::kMain);
  EXPECT_FALSE(s.config_changed);
  // Entering again starts on line 1 and shows the values kept.
  s.bbs_name = "kept";
  // With no keys the screen draws itself once and stops at its first read.
  RunDry({});
  ExpectSelected(1);
  EXPECT_EQ(RowGlyphs(grid(), 11, 25, 28), "kept");
}

}  // namespace
}  // namespace dacfg
