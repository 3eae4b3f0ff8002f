// SPDX-License-Identifier: MIT
// The notice dacfg shows while another program holds a lock on one of its
// files: on row 25 while it waits, the row, colours and cursor put back
// when the lock is taken; Escape gives up.
#include "program/lock_notice.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "files/editor_lock.hpp"
#include "files/record_file.hpp"
#include "support/fatal_code.hpp"
#include "support/file_test_support.hpp"
#include "support/headless.hpp"
#include "support/other_editor.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

// The notice, with a hook at each call (the other program lets go there).
class HookedNotice : public LockWait {
 public:
  // Both the notice and whatever the hook captures by reference must outlive this object, since
  // the notice is held by reference.
  HookedNotice(LockNotice& notice, std::function<void(int)> hook)
      : notice_(notice), hook_(std::move(hook)) {}
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override {
    // The real notice runs before the hook, so the hook sees the screen with the notice already on
    // it. A lock the hook lets go is found free only at the next try.
    const bool go_on = notice_.KeepWaiting(file, conflict);
    // Calls count from 1, so a hook that tests for 3 acts on the third failed try.
    hook_(++calls);
    return go_on;
  }
  void Taken(const std::string& file) override { notice_.Taken(file); }
  int calls = 0;

 private:
  LockNotice& notice_;
  std::function<void(int)> hook_;
};

// Takes a screen row from 1 to 25; the grid counts from 0, hence the subtraction. Row 0 would wrap
// to a huge index.
std::string RowText(const Grid& grid, int row) {
  std::string text;
  for (const Cell& c : grid[static_cast<std::size_t>(row - 1)]) text += static_cast<char>(c.glyph);
  return text;
}

class LockNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 131 bytes is the record length the tests open this file with, so it holds one whole record.
    test::WriteBytes("DA.CFG", test::Bytes(131, ' '));
    other_ = ::open("DA.CFG", O_RDWR | O_CLOEXEC);
    // An flock lock belongs to the open file description, so this second open in the same process
    // conflicts just as another program's would. LOCK_NB makes a failure show at once instead of
    // hanging the test.
    ASSERT_EQ(::flock(other_, LOCK_EX | LOCK_NB), 0);
  }
  void TearDown() override { Release(); }
  void Release() {
    // Closing the descriptor drops the lock. The -1 lets a test's hook release early and TearDown
    // call this again without closing a number that may since have been reused.
    if (other_ >= 0) ::close(other_);
    other_ = -1;
  }
  test::ScratchDirectory dir;
  test::Headless h;
  int other_ = -1;
};

TEST_F(LockNoticeTest, ShowsOnRow25WhileItWaitsAndPutsEverythingBack) {
  Console& console = h.console;
  console.SetColours(colour::kYellow, colour::kBlue);
  console.MoveCursor(25, 1);
  // Text on row 25 lets the test tell a row that was put back from one that was merely blanked.
  console.PrintText("under the notice");
  // Colours and cursor now differ both from those used on row 25 and from the notice's white on
  // red, so a state left behind by the notice would show.
  console.SetColours(colour::kCyan, colour::kMagenta);
  console.MoveCursor(10, 20);
  const Grid before = console.grid();
  const ConsoleState state = console.state();

  LockNotice notice(console);
  Grid during{};
  // Each call overwrites the copy, so it ends up holding the screen of the third wait. Three waits
  // of 250 ms make the 750 ms checked below.
  HookedNotice wait(notice, [&](int call) {
    // This takes what the display was last given, not the console's own grid, so a notice drawn
    // but never shown would fail.
    during = h.display.last;
    if (call == 3) Release();
  });
  RecordFiles files;
  // The wait has to be in place before the open, because it is the open that meets the lock.
  files.SetLockWait(wait);
  files.HoldSharedLocks();
  files.OpenRecordFile(1, "DA.CFG", 131);

  EXPECT_EQ(wait.calls, 3);
  EXPECT_EQ(h.clock.now, 750ms) << "a quarter of a second between tries, no spinning";
  EXPECT_EQ(RowText(during, 25)
                .find(" DA.CFG is locked by another program: waiting. "
                      "Escape ends dacfg."),
            0U)
      << RowText(during, 25);
  EXPECT_EQ(during[24][0].attr, AttributeOf(colour::kWhite, colour::kRed));
  EXPECT_EQ(during[24][79].attr, AttributeOf(colour::kWhite, colour::kRed)) << "the whole row";
  EXPECT_EQ(console.grid(), before);
  EXPECT_EQ(console.state().row, state.row);
  EXPECT_EQ(console.state().column, state.column);
  EXPECT_EQ(console.state().attribute, state.attribute);
  EXPECT_EQ(h.display.last, before) << "the restored row is shown";
  files.CloseAllFiles();
}

TEST_F(LockNoticeTest, EscapeGivesUpWithPermissionDeniedAndOtherKeysAreIgnored) {
  // Nothing releases the lock in this test, so only Escape can end the wait; the x at 300 ms must
  // not.
  h.keyboard.Queue(KeyEvent{'x', 0}, 300ms);
  h.keyboard.Queue(KeyEvent{27, 0}, 600ms);
  LockNotice notice(h.console);
  RecordFiles files;
  files.SetLockWait(notice);
  files.HoldSharedLocks();
  EXPECT_EQ(test::FatalCodeOf([&] { files.OpenRecordFile(1, "DA.CFG", 131); }),
            ErrorCode::kPermissionDenied);
  // The open that was given up leaves file number 1 free.
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_GE(h.clock.now, 600ms);
  // Escape comes at 600 ms, between the quarter-second marks at 500 and 750 ms.
  EXPECT_LT(h.clock.now, 1000ms) << "Escape is taken as it arrives";
}

TEST(LockNoticeText, SaysWhoHoldsTheLockWhenKnownAndFitsTheRow) {
  LockConflict conflict;
  conflict.kind = LockKind::kExclusive;
  EXPECT_EQ(LockNoticeText("Node.cfg", conflict).size(), 80U);
  conflict.pid = 4242;
  conflict.process = "door";
  EXPECT_NE(LockNoticeText("Node.cfg", conflict).find("(process 4242 door)"), std::string::npos);
  // A file name longer than the row must not push the notice past 80 columns.
  EXPECT_EQ(LockNoticeText(std::string(100, 'n'), conflict).size(), 80U);
}

// Another editor in the directory: who it is, as far as the system says,
// and always the whole end of the row, however long its name.
TEST(LockNoticeText, SaysWhichProgramEditsTheFilesAndKeepsTheEndOfTheRow) {
  struct Case {
    int pid;
    std::string process;
    std::string text;
  };
  const std::string waiting = ": waiting. Escape ends dacfg.";
  // In the last case the name is 15 escape bytes, each drawn as four characters. The start takes
  // 17 columns, the process number 18 and the ending 29, which leaves 16: four whole escapes, and
  // none cut in half.
  for (const Case& c : std::vector<Case>{
           {0, "", " Files in use by another program" + waiting},
           {4242, "", " Files in use by process 4242" + waiting},
           {4242, "dacfg", " Files in use by dacfg (process 4242)" + waiting},
           {4194304, "abcdefghijklmno",
            " Files in use by abcdefghijklmno (process 4194304)" + waiting},
           {77, "ed\x1b[2J\x9b", " Files in use by ed\\x1B[2J\\x9B (process 77)" + waiting},
           {4194304, std::string(15, '\x1b'),
            " Files in use by " + std::string("\\x1B\\x1B\\x1B\\x1B") + " (process 4194304)" +
                waiting},
       }) {
    LockConflict conflict;
    conflict.kind = LockKind::kExclusive;
    conflict.pid = c.pid;
    conflict.process = c.process;
    const Text text = LockNoticeText(kEditorLockName, conflict);
    // The expected text must not exceed 80 characters, or the unsigned subtraction wraps. The
    // longest case is exactly 80 and gets no padding.
    EXPECT_EQ(text, c.text + std::string(80 - c.text.size(), ' '));
  }
}

TEST(LockNoticeText, WritesOutTheControlBytesOfALockHoldersName) {
  LockConflict conflict;
  conflict.pid = 9;
  conflict.process = "x\x1b]0;t\x07";
  EXPECT_NE(LockNoticeText("DA.CFG", conflict).find("(process 9 x\\x1B]0;t\\x07)"),
            std::string::npos);
}

// The second dacfg's first wait: the notice names the first editor, with
// the bytes of its name drawn as text, and goes when the first one ends.
TEST(EditorNotice, ShowsTheOtherEditorUntilItEndsAndPutsTheRowBack) {
  test::ScratchDirectory dir;
  test::Headless h;
  test::OtherEditor first("ed\x1b[2J");
  ASSERT_TRUE(first.held());
  // The process number is known only once the other editor runs, so the expected row is built
  // here.
  const std::string expected = " Files in use by ed\\x1B[2J (process " +
                               std::to_string(first.pid()) + "): waiting. Escape ends dacfg.";
  const Grid before = h.console.grid();
  LockNotice notice(h.console);
  Grid during{};
  HookedNotice wait(notice, [&](int call) {
    during = h.display.last;
    // Ending the first editor during the second wait lets the third try succeed, so the notice is
    // called exactly twice.
    if (call == 2) first.End(false);
  });
  PosixFileSystem fs;
  EditorLock lock(fs);
  EXPECT_EQ(lock.Take(wait), EditorRole::kEditor);
  EXPECT_EQ(wait.calls, 2);
  EXPECT_EQ(RowText(during, 25), expected + std::string(80 - expected.size(), ' '));
  for (const Cell& cell : during[24]) EXPECT_GE(cell.glyph, 32) << "no control byte is drawn";
  EXPECT_EQ(h.display.last, before);
}

TEST(EditorNotice, EscapeEndsTheWaitWithPermissionDenied) {
  test::ScratchDirectory dir;
  test::Headless h;
  test::OtherEditor first("first");
  ASSERT_TRUE(first.held());
  h.keyboard.Queue(KeyEvent{27, 0}, 500ms);
  LockNotice notice(h.console);
  PosixFileSystem fs;
  EditorLock lock(fs);
  EXPECT_EQ(test::FatalCodeOf([&] { lock.Take(notice); }), ErrorCode::kPermissionDenied);
  // The first editor holds its lock throughout, so the wait cannot have ended before the key
  // arrived.
  EXPECT_GE(h.clock.now, 500ms);
}

}  // namespace
}  // namespace dacfg
