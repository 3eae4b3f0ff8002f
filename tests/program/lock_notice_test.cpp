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

#include "files/record_file.hpp"
#include "support/fatal_code.hpp"
#include "support/file_test_support.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

// The notice, with a hook at each call (the other program lets go there).
class HookedNotice : public LockWait {
 public:
  HookedNotice(LockNotice& notice, std::function<void(int)> hook)
      : notice_(notice), hook_(std::move(hook)) {}
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override {
    const bool go_on = notice_.KeepWaiting(file, conflict);
    hook_(++calls);
    return go_on;
  }
  void Taken(const std::string& file) override { notice_.Taken(file); }
  int calls = 0;

 private:
  LockNotice& notice_;
  std::function<void(int)> hook_;
};

std::string RowText(const Grid& grid, int row) {
  std::string text;
  for (const Cell& c : grid[static_cast<std::size_t>(row - 1)]) text += static_cast<char>(c.glyph);
  return text;
}

class LockNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes("DA.CFG", test::Bytes(131, ' '));
    other_ = ::open("DA.CFG", O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other_, LOCK_EX | LOCK_NB), 0);
  }
  void TearDown() override { Release(); }
  void Release() {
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
  console.PrintText("under the notice");
  console.SetColours(colour::kCyan, colour::kMagenta);
  console.MoveCursor(10, 20);
  const Grid before = console.grid();
  const ConsoleState state = console.state();

  LockNotice notice(console);
  Grid during{};
  HookedNotice wait(notice, [&](int call) {
    during = h.display.last;
    if (call == 3) Release();
  });
  RecordFiles files;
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
  h.keyboard.Queue(KeyEvent{'x', 0}, 300ms);
  h.keyboard.Queue(KeyEvent{27, 0}, 600ms);
  LockNotice notice(h.console);
  RecordFiles files;
  files.SetLockWait(notice);
  files.HoldSharedLocks();
  EXPECT_EQ(test::FatalCodeOf([&] { files.OpenRecordFile(1, "DA.CFG", 131); }),
            ErrorCode::kPermissionDenied);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_GE(h.clock.now, 600ms);
  EXPECT_LT(h.clock.now, 1000ms) << "Escape is taken as it arrives";
}

TEST(LockNoticeText, SaysWhoHoldsTheLockWhenKnownAndFitsTheRow) {
  LockConflict conflict;
  conflict.kind = LockKind::kExclusive;
  EXPECT_EQ(LockNoticeText("Node.cfg", conflict).size(), 80U);
  conflict.pid = 4242;
  conflict.process = "door";
  EXPECT_NE(LockNoticeText("Node.cfg", conflict).find("(process 4242 door)"), std::string::npos);
  EXPECT_EQ(LockNoticeText(std::string(100, 'n'), conflict).size(), 80U);
}

}  // namespace
}  // namespace dacfg
