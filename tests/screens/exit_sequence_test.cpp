// SPDX-License-Identifier: MIT
// The way out: the farewell, the save question and what it takes, and what
// the sequence leaves in "DA.CFG".
#include "screens/exit_sequence.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "main_screen_golden.hpp"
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
  // The third member is the program state; left empty, it has config_changed unset, so no question
  // is asked and no key is needed.
  Program program{h.console, files, {}};
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  // On a cleared screen, rows 1, 2 and 4; the notice on row 4: seven pieces
  // in light blue and light cyan by turns.
  constexpr std::string_view kRows = R"(
01 c|           Be sure to visit the Official Vondrelix Development web site         |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaa|
02 c|                 http://www.vondrelix.example/                                  |
   a|ccccccccccccccccccccccccccccccccccccccccccccccaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
04 c|    Dial-Atlas Made by Vondrelix Dev. - Thank you for choosing our software     |
   a|dddddddddddddddeeeebeeeeeeeeeeeebbbbebbbeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeaaaaa|
b: light cyan on black
c: light green on black
d: light red on black
e: light blue on black
)";
  EXPECT_TRUE(test::ScreenIs(
      h.console.grid(), test::ClearedScreen(AttributeOf(colour::kBlue, colour::kBlack)), kRows));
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
  // The keys arrive at 10, 20, 30, 40 and 50 ms. The first four must be taken and ignored; had one
  // of them ended the question, the count of waiting keys below would not be 0.
  for (int i = 0; i < 5; ++i) h.keyboard.Queue(keys[i], std::chrono::milliseconds(10 * (i + 1)));
  h.display.record_frames = true;
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
  // The question as it stood while waiting: the box on rows 5 to 7 over the
  // main screen, no menu selected.
  ASSERT_FALSE(h.display.frames.empty());
  // Nothing drew a main screen before the call, so the sequence draws it itself, and the first
  // frame shown already has the box on it.
  const Grid& q = h.display.frames.front();
  constexpr std::string_view kRows = R"(
05 c|░░░░░░░░░░░░░░░░░░░░░░░░░╔──────────────────────────╗░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccffffffffffffffffffffffffffffccccccccccccccccccccccccccc|
06 c|░░░░░░░░░░░░░░░░░░░░░░░░░║ Save configuration (Y/N) ║░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccffffffffffffffffffffffffffffccccccccccccccccccccccccccc|
07 c|░        ██   ██         ╚──────────────────────────╝    ██                    ░|
   a|cddddddddddddddddddddddddffffffffffffffffffffffffffffddddddddddddddddddddddddddc|
f: light cyan on blue
)";
  EXPECT_TRUE(test::ScreenIs(q, test::kDrawnMainScreen, kRows));
  EXPECT_EQ(RowGlyphs(h.console.grid(), 1, 12, 16), "Be su");
}

// files is made from fs, and program from h and files, so each member must stay below what it is
// built from.
class SaveAtExitTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::Headless h;
  test::FailingFileSystem fs;
  RecordFiles files{fs};
  Program program{h.console, files, {}};
  // 131 bytes of record and 9 beyond it, which a save must not touch.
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
  // The record is spelled out by hand, apart from the program's own encoder. Blanks come first,
  // then the length words, low byte first: 7 at 0, zeros at 42 and 84 for the names never set, 2
  // at 126. Byte 130 stays blank, as "NO" fills only two of the toggle's three.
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
  // The keyboard is empty by now, so this second run also shows that no question comes up when
  // nothing has changed.
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  EXPECT_EQ(ReadBytes("DA.CFG"), original);
  // Equal bytes alone could come from a rewrite with the same content; no recorded open means the
  // file was not touched at all.
  EXPECT_EQ(fs.open_flags.size(), 0u);
}

TEST_F(SaveAtExitTest, AFailedSaveEndsTheProgram) {
  program.state.config_changed = true;
  h.keyboard.TypeText("Y");
  // 100 is less than the 131 bytes of the record, so the save cannot complete, and no part of the
  // new record may be left in the file.
  fs.short_write = 100;
  EXPECT_EQ(test::FatalCodeOf([&] { ExitSequence(program); }), ErrorCode::kDiskFull);
  EXPECT_EQ(ReadBytes("DA.CFG"), original) << "no half-written site record";
}

}  // namespace
}  // namespace dacfg
