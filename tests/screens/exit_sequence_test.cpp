// SPDX-License-Identifier: MIT
// The way out: the farewell, the save question and what it takes, and what
// the sequence leaves in "DA.CFG".
#include "screens/exit_sequence.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "records/file_numbers.hpp"
#include "support/file_test_support.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::Headless;
using test::ReadBytes;
using test::RowGlyphs;
using test::WriteBytes;

TEST(ExitSequence, FarewellWithoutQuestionWhenNothingChanged) {
  Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  // The notice on row 4: seven pieces in light blue and light cyan by turns.
  constexpr std::string_view kScreen = R"(
01 c|           Be sure to visit the Official Vondrelix Development web site         |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbb|
02 c|                 http://www.vondrelix.example/                                  |
   a|ccccccccccccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
03 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
04 c|    Dial-Atlas Made by Vondrelix Dev. - Thank you for choosing our software     |
   a|dddddddddddddddeeeeaeeeeeeeeeeeeaaaaeaaaeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeebbbbb|
05 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
06 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
07 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
08 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
09 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
10 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
11 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
12 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
13 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
14 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
15 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
16 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
17 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
18 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
19 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
20 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
21 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
22 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
23 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
24 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
25 c|                                                                                |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
a: light cyan on black
b: blue on black
c: light green on black
d: light red on black
e: light blue on black
)";
  EXPECT_TRUE(test::ScreenIs(h.console.grid(), kScreen));
  EXPECT_EQ(h.console.state().row, 20);
  EXPECT_EQ(h.console.state().column, 1);
  EXPECT_EQ(h.console.state().attribute, AttributeOf(colour::kLightGrey, colour::kBlack));
}

TEST(ExitSequence, QuestionTakesOnlyYOrN) {
  Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  program.state.config_changed = true;
  const KeyEvent keys[] = {
      {key::kEscape, 0}, {key::kEnter, 0}, {0, scan::kLeft}, {'x', 0}, {'n', 0}};
  for (int i = 0; i < 5; ++i) h.keyboard.Queue(keys[i], std::chrono::milliseconds(10 * (i + 1)));
  h.display.record_frames = true;
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
  // The question as it stood while waiting: over the main screen, no menu selected.
  ASSERT_FALSE(h.display.frames.empty());
  const Grid& q = h.display.frames.front();
  constexpr std::string_view kScreen = R"(
01 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
02 c|  Configuration     Node Setup     Documentation                          Exit  |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
03 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
04 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
05 c|░░░░░░░░░░░░░░░░░░░░░░░░░╔──────────────────────────╗░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccddddddddddddddddddddddddddddccccccccccccccccccccccccccc|
06 c|░░░░░░░░░░░░░░░░░░░░░░░░░║ Save configuration (Y/N) ║░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccddddddddddddddddddddddddddddccccccccccccccccccccccccccc|
07 c|░        ██   ██         ╚──────────────────────────╝    ██                    ░|
   a|ceeeeeeeeeeeeeeeeeeeeeeeeddddddddddddddddddddddddddddeeeeeeeeeeeeeeeeeeeeeeeeeec|
08 c|░        ██   ██   ▄▄▄▄   ▄▄▄▄▄    ▄▄▄██  ▄▄▄▄▄   ▄▄▄▄   ██  ▀▀  ▄▄  ▄▄        ░|
   a|ceeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeec|
09 c|░        ▐█   █▌  ██  ██  ██  ██  ██  ██  ██  ▀  ██▄▄██  ██  ██   ▀██▀         ░|
   a|ceeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeec|
10 c|░         ▀█▄█▀   ██  ██  ██  ██  ██  ██  ██     ██      ██  ██   ▄██▄         ░|
   a|ceeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeec|
11 c|░          ▀▀▀     ▀▀▀▀   ▀▀  ▀▀   ▀▀▀▀▀  ▀▀      ▀▀▀▀   ▀▀  ▀▀  ▀▀  ▀▀        ░|
   a|ceeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeec|
12 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
13 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
14 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
15 c|░░░░░░░░░░░░░░░░░░░░░░░ Dial-Atlas Configuration Utility ░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccffffffffffffffffffffffffffffffffffccccccccccccccccccccccc|
16 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
17 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
18 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
19 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
20 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
21 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
22 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
23 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
24 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
25 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
a: blue on black
b: light magenta on light grey
c: dark grey on black
d: light cyan on blue
e: light grey on red
f: white on blue
)";
  EXPECT_TRUE(test::ScreenIs(q, kScreen));
  EXPECT_EQ(RowGlyphs(h.console.grid(), 1, 12, 16), "Be su");
}

class SaveAtExitTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::Headless h;
  test::FailingFileSystem fs;
  RecordFiles files{fs};
  Program program{h.console, files, {}};
  const Bytes original = test::Pattern(140);

  void SetUp() override {
    WriteBytes("DA.CFG", original);
    program.state.bbs_name = "New BBS";
    program.state.upload_toggle = "NO";
  }
};

TEST_F(SaveAtExitTest, YesWritesRecord1) {
  program.state.config_changed = true;
  h.keyboard.TypeText("xy");
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  Bytes expected = original;
  Bytes record(131, ' ');
  record[0] = 7;
  record[1] = 0;
  std::copy_n("New BBS", 7, record.begin() + 2);
  for (const std::size_t length_at : {42u, 84u}) record[length_at] = record[length_at + 1] = 0;
  record[126] = 2;
  record[127] = 0;
  record[128] = 'N';
  record[129] = 'O';
  std::copy(record.begin(), record.end(), expected.begin());
  EXPECT_EQ(ReadBytes("DA.CFG"), expected);
  EXPECT_FALSE(files.IsOpen(kSiteFile));
}

TEST_F(SaveAtExitTest, NoOrNothingChangedLeavesTheFile) {
  program.state.config_changed = true;
  h.keyboard.TypeText("n");
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  program.state.config_changed = false;
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  EXPECT_EQ(ReadBytes("DA.CFG"), original);
  EXPECT_EQ(fs.open_flags.size(), 0u);
}

TEST_F(SaveAtExitTest, AFailedSaveEndsTheProgram) {
  program.state.config_changed = true;
  h.keyboard.TypeText("Y");
  fs.short_write = 100;
  EXPECT_EQ(test::FatalCodeOf([&] { ExitSequence(program); }), ErrorCode::kDiskFull);
  EXPECT_EQ(ReadBytes("DA.CFG"), original) << "no half-written site record";
}

}  // namespace
}  // namespace dacfg
