// SPDX-License-Identifier: MIT
// dacfg while another program holds a lock on one of its files: it says so
// on row 25 and waits, starts only with its locks held, and Escape or a
// signal ends the wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using std::chrono::milliseconds;

// Another program's exclusive lock, taken one way.
class HeldLock {
 public:
  HeldLock(const std::string& path, bool by_flock)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 &&
              (by_flock ? ::flock(fd_, LOCK_EX | LOCK_NB) : ::fcntl(fd_, F_OFD_SETLK, &lock)) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

// Whether another program could take an exclusive lock now, either way.
bool Free(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool by_flock = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  const bool by_ofd = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
  ::close(fd);
  return by_flock && by_ofd;
}

std::string Notice(const std::string& file) {
  return file + " is locked by another program: waiting. Escape ends dacfg.";
}

const std::string kSite = test::SiteRecordBytes("Lantern Street", "Mira", "Osgun", "YES");

TEST(LockWait, AtStartUpDacfgWaitsForAWriterAndStartsWithItsLocks) {
  for (const bool by_flock : {true, false}) {
    SCOPED_TRACE(by_flock ? "flock" : "OFD lock");
    StartedProgram term;
    WriteFile(term.File("DA.CFG"), kSite);
    auto writer = std::make_unique<HeldLock>(term.File("DA.CFG"), by_flock);
    ASSERT_TRUE(writer->locked());
    ASSERT_TRUE(term.Start());
    ASSERT_TRUE(term.WaitForTextInRow(25, Notice("DA.CFG")));
    // Nothing else is drawn while it waits, and the file is not read.
    ASSERT_TRUE(term.Settle(milliseconds(300)));
    EXPECT_EQ(term.RowText(22).find(kConfigurationHint), std::string::npos);
    EXPECT_TRUE(term.Running());

    writer.reset();
    ASSERT_TRUE(WaitForMainScreen(term));
    EXPECT_EQ(term.RowText(25).find("locked"), std::string::npos) << term.RowText(25);
    EXPECT_FALSE(Free(term.File("DA.CFG"))) << "dacfg runs with its lock";
    ASSERT_TRUE(OpenSiteInfo(term));
    EXPECT_TRUE(term.WaitForTextInRow(11, "Lantern Street")) << "the record was read";
    term.Send("\x1b");
    ASSERT_TRUE(ChooseExit(term));
    EXPECT_EQ(term.WaitForExit(), 0);
    EXPECT_TRUE(Free(term.File("DA.CFG")));
    EXPECT_EQ(ReadFile(term.File("DA.CFG")), kSite);
  }
}

// Node.cfg created and locked by another program after dacfg started: the
// Node Setup screen waits for it, then comes up with the row under the
// notice as it was.
TEST(LockWait, EnteringNodeSetupWaitsForAWriterOfNodeCfg) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  const std::string row25 = term.RowText(25);
  auto writer = std::make_unique<HeldLock>(term.File("Node.cfg"), false);
  ASSERT_TRUE(writer->locked());
  ASSERT_TRUE(SelectMenu(term, MainMenu::kNodeSetup));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForTextInRow(25, Notice("Node.cfg")));
  writer.reset();
  ASSERT_TRUE(term.WaitForTextInRow(6, " Node 1 Setup "));
  ASSERT_TRUE(term.Settle(milliseconds(200)));
  EXPECT_EQ(term.RowText(25), row25);
  EXPECT_FALSE(Free(term.File("Node.cfg")));
  term.Send("\x1b");
  ASSERT_TRUE(ChooseExit(term));
  EXPECT_EQ(term.WaitForExit(), 0);
}

// Escape ends the wait with the report of a locked file, "Permission
// denied"; a signal ends it as it ends the program anywhere.
TEST(LockWait, EscapeOrASignalEndsTheWait) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "SIGTERM");
    StartedProgram term;
    WriteFile(term.File("Node.cfg"), std::string(294, 'n'));
    HeldLock writer(term.File("Node.cfg"), true);
    ASSERT_TRUE(writer.locked());
    ASSERT_TRUE(term.Start());
    ASSERT_TRUE(term.WaitForTextInRow(25, Notice("Node.cfg")));
    if (escape) {
      term.Send("\x1b");
      ASSERT_TRUE(term.WaitUntil(
          [&] { return ScreenText(term).find("Permission denied in module") != std::string::npos; },
          "the report"));
      for (int i = 0; i < 40 && term.Running(); ++i) {
        term.Send(" ");
        term.Pump(milliseconds(250));
      }
      EXPECT_EQ(term.WaitForExit(), 70);
    } else {
      term.Signal(SIGTERM);
      EXPECT_EQ(term.WaitForExit(), 128 + SIGTERM);
    }
    EXPECT_EQ(ReadFile(term.File("Node.cfg")), std::string(294, 'n'));
    EXPECT_FALSE(ReadFile(term.File("DA.CFG")).has_value()) << "it never started";
  }
}

}  // namespace
}  // namespace dacfg::e2e
