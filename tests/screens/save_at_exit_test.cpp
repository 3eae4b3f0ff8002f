// SPDX-License-Identifier: MIT
// What the exit sequence leaves in "DA.CFG".
#include <gtest/gtest.h>

#include "screens/exit_sequence.hpp"
#include "support/file_test_support.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// Runs the exit sequence on scripted keys against a patterned DA.CFG, then compares the file byte
// for byte. The members build on one another, files on fs and program on h.console and files, so
// their order of declaration matters.
class SaveAtExitTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::Headless h;
  test::FailingFileSystem fs;
  RecordFiles files{fs};
  Program program{h.console, files, {}};
  // Nine bytes longer than the 131-byte record, so a save that cuts or overruns the rest of the
  // file shows up.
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
  // The SysOp names stay unset, so their length words, at 2 + 40 = 42 and 42 + 42 = 84, are zero
  // and their areas blank.
  for (const std::size_t length_at : {42u, 84u}) record[length_at] = record[length_at + 1] = 0;
  record[126] = 2;
  record[127] = 0;
  record[128] = 'N';
  record[129] = 'O';
  std::copy(record.begin(), record.end(), expected.begin());
  EXPECT_EQ(ReadBytes("DA.CFG"), expected);
  EXPECT_FALSE(files.IsOpen(1));
}

TEST_F(SaveAtExitTest, NoOrNothingChangedLeavesTheFile) {
  program.state.config_changed = true;
  h.keyboard.TypeText("n");
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  program.state.config_changed = false;
  // No key is waiting here: with nothing changed the sequence must end without asking.
  EXPECT_EQ(ExitSequence(program), ScreenId::kEnded);
  EXPECT_EQ(ReadBytes("DA.CFG"), original);
  EXPECT_EQ(fs.open_flags.size(), 0u);
}

TEST_F(SaveAtExitTest, AFailedSaveEndsTheProgram) {
  program.state.config_changed = true;
  h.keyboard.TypeText("Y");
  // The next write stops inside the 131-byte record; later writes are whole again.
  fs.short_write = 100;
  EXPECT_EQ(test::FatalCodeOf([&] { ExitSequence(program); }), ErrorCode::kDiskFull);
  EXPECT_EQ(ReadBytes("DA.CFG"), original) << "no half-written site record";
}

}  // namespace
}  // namespace dacfg
