// SPDX-License-Identifier: MIT
// Two dacfg in one directory: the second one, on a terminal or as a door,
// says which process edits the files and waits until it has saved and gone,
// then starts with its values; no edit of either is lost. A door reading the
// files is never stopped meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "e2e/door_harness.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using std::chrono::milliseconds;

std::string Field(const std::string& text) { return test::Counted(text, 40); }

std::string NoticeFor(pid_t editor) {
  return " Files in use by dacfg (process " + std::to_string(editor) +
         "): waiting. Escape ends dacfg.";
}

// Whether a door could read-lock the whole file now in every way it might:
// flock shared, and fcntl read locks (classic and OFD) with l_len 0.
bool ReadLockable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool all = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  for (const int command : {F_SETLK, F_OFD_SETLK}) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 0;
    all = all && ::fcntl(fd, command, &lock) == 0;
  }
  ::close(fd);
  return all;
}

// Node 1's X-Modem send line, typed from the main screen; back there after.
bool EditXModemSend(PtyHarness& term, const std::string& line) {
  if (!OpenNodeSetup(term)) return false;
  term.Send(keys::kDown);
  if (!term.WaitForText(22, 16, "X-Modem Send Command line")) return false;
  term.Send("\r" + line + "\r");
  if (!term.WaitForText(22, 16, "Y-Modem Send Command line")) return false;
  term.Send(keys::kEscape);
  return WaitForMainScreen(term);
}

// The BBS name, typed from the main screen into an empty field; back there.
bool EditBbsName(PtyHarness& term, const std::string& name) {
  if (!OpenSiteInfo(term)) return false;
  term.Send(keys::kDown);
  term.Send(keys::kDown);
  if (!term.WaitForText(22, 28, "Enter Bulletin Board name")) return false;
  term.Send("\r" + name + "\r");
  if (!term.WaitForText(22, 23, "Upload toggle switch")) return false;
  term.Send(keys::kEscape);
  return WaitForMainScreen(term);
}

TEST(TwoEditors, TheSecondWaitsForTheFirstAndStartsWithItsSavedValues) {
  StartedProgram first;
  ASSERT_TRUE(first.StartInMainScreen());
  PtyHarness second;
  ASSERT_TRUE(second.Start({.cwd = first.dir().path()}));
  ASSERT_TRUE(second.WaitForTextInRow(25, NoticeFor(first.Pid())));
  // It waits before it reads anything: no main screen, no file opened.
  ASSERT_TRUE(second.Settle(milliseconds(300)));
  EXPECT_EQ(second.RowText(22).find(kConfigurationHint), std::string::npos);
  EXPECT_TRUE(second.Running());

  ASSERT_TRUE(EditXModemSend(first, "sx by first"));
  ASSERT_TRUE(EditBbsName(first, "Night Owl"));
  EXPECT_TRUE(ReadLockable(first.File("DA.CFG"))) << "a door reads while both run";
  EXPECT_TRUE(ReadLockable(first.File("Node.cfg")));
  EXPECT_TRUE(second.Running());
  ASSERT_TRUE(AnswerSave(first, "Y"));
  EXPECT_EQ(first.WaitForExit(), 0);

  // The second one starts now, with what the first one saved.
  ASSERT_TRUE(WaitForMainScreen(second));
  EXPECT_EQ(second.RowText(25).find("Files in use"), std::string::npos) << second.RowText(25);
  ASSERT_TRUE(OpenSiteInfo(second));
  EXPECT_TRUE(second.WaitForText(11, 25, "Night Owl"));
  second.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(second));
  ASSERT_TRUE(OpenNodeSetup(second));
  EXPECT_TRUE(second.WaitForText(9, 33, "sx by first"));
  // Its own edit lands beside the first one's.
  second.Send(keys::kDown);
  second.Send(keys::kDown);
  ASSERT_TRUE(second.WaitForText(22, 16, "Y-Modem Send Command line"));
  second.Send("\rsb by second\r");
  ASSERT_TRUE(second.WaitForText(10, 33, "sb by second"));
  ASSERT_TRUE(LeaveWithoutSaving(second));
  EXPECT_EQ(second.WaitForExit(), 0);

  const std::string node1 = ReadFile(first.File("Node.cfg")).value_or("");
  ASSERT_GE(node1.size(), 3 * 42U);
  EXPECT_EQ(node1.substr(42, 84), Field("sx by first") + Field("sb by second"));
  EXPECT_EQ(ReadFile(first.File("DA.CFG")), test::SiteRecordBytes("Night Owl", "", "", "YES"));
}

// A door started beside dacfg on a terminal tells its caller the same, and
// Escape ends its wait as it ends any lock wait, the first one untouched.
TEST(TwoEditors, ADoorWaitsForTheTerminalsDacfgUntilEscape) {
  StartedProgram first;
  ASSERT_TRUE(first.StartInMainScreen());
  DoorHarness door;
  ASSERT_TRUE(door.Start({.cwd = first.dir().path()}));
  ASSERT_TRUE(door.WaitForText(25, 1, NoticeFor(first.Pid())));
  door.Send("\x1b");
  ASSERT_TRUE(door.WaitUntil(
      [&] { return door.screen().Dump().find("Permission denied in module") != std::string::npos; },
      "the report"));
  for (int i = 0; i < 40 && door.Running(); ++i) {
    door.Send(" ");
    door.Pump(milliseconds(250));
  }
  EXPECT_EQ(door.WaitForExit(), 70);
  ASSERT_TRUE(EditBbsName(first, "Still Here"));
  ASSERT_TRUE(AnswerSave(first, "Y"));
  EXPECT_EQ(first.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(first.File("DA.CFG")), test::SiteRecordBytes("Still Here", "", "", "YES"));
}

}  // namespace
}  // namespace dacfg::e2e
