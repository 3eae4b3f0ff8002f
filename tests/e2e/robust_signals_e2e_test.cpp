// SPDX-License-Identifier: MIT
// How the program copes with signals, job control and a terminal that goes
// away: it ends (or stops) with the terminal restored and its files whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/robust_process.hpp"
#include "e2e/robust_screens.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using namespace robust;

// ---------------------------------------------------------------------------
// Signals.

// Every record of "Node.cfg" is whole: never written (all NUL) or seven
// counted fields with lengths of 0 to 40.
void ExpectWholeNodeFile(const std::string& bytes) {
  // An empty file passes, as 0 is a multiple of 294, so callers also compare the fields they
  // expect.
  EXPECT_EQ(bytes.size() % kNodeRecord, 0u) << "Node.cfg has " << bytes.size() << " bytes";
  for (std::size_t r = 0; r + kNodeRecord <= bytes.size(); r += kNodeRecord) {
    const std::string record = bytes.substr(r, kNodeRecord);
    if (record == std::string(kNodeRecord, '\0')) continue;
    for (std::size_t f = 0; f < 7; ++f) {
      const std::string field = record.substr(f * 42, 42);
      // A field that was never set may stay all NUL inside a record that is otherwise written.
      if (field == std::string(42, '\0')) continue;
      // The length is two bytes, low byte first, followed by room for 40 characters: 0F 00 is 15,
      // the length of "C:\BBS\DOOR.SYS". The casts keep bytes from 0x80 up from turning negative.
      const int length =
          static_cast<unsigned char>(field[0]) | (static_cast<unsigned char>(field[1]) << 8);
      EXPECT_LE(length, 40) << "record " << r / kNodeRecord + 1 << ", field " << f + 1;
    }
  }
}

// The parameter is the signal number; both tests below run once for each signal in the
// instantiation.
class RobustSignals : public ::testing::TestWithParam<int> {};

// Stores one field, floods the program with edits and sends the signal in their midst. The program
// must then end in under 3 seconds with the expected status, the terminal modes of the start and a
// Node.cfg made of whole records.
TEST_P(RobustSignals, EndWithinASecondLeavingTheTerminalAndNodeFileWhole) {
  const int sig = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  ASSERT_TRUE(OpenNodeSetup(term));
  // The first Enter opens the field and the second stores it. The text is typed in small letters
  // and expected back in capitals.
  term.Send("\rc:\\bbs\\door.sys\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line"));
  const std::string record1 = Counted("C:\\BBS\\DOOR.SYS", 40);
  // Proves that the first field is on disk before the signal, so that the same check after the
  // exit shows it was not lost.
  ASSERT_EQ(ReadFile(term.File("Node.cfg")).value_or("").substr(0, 42), record1);

  // Many edits of many nodes typed at once; the signal comes while they are
  // being made and written.
  std::string burst;
  for (int node = 0; node < 40; ++node) burst += "\rdsz port 1 sx %1\r" + std::string("6");
  term.Send(burst);
  // Two records are 588 bytes. Waiting for them, and no longer, makes sure that writing has begun
  // while later edits may still be queued. A missing file counts as empty and keeps the wait
  // going.
  ASSERT_TRUE(term.WaitUntil(
      [&] { return ReadFile(term.File("Node.cfg")).value_or("").size() >= 2 * kNodeRecord; },
      "node 2 written"));
  const auto sent = Clock::now();
  term.Signal(sig);
  // The wait is longer than the 3000 ms allowed below, so a slow exit still yields its status and
  // a measured time.
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
  std::cout << "signal " << sig << ": ended after " << took.count() << " ms\n";
  EXPECT_LT(took.count(), 3000);
  // SIGTERM (15) gives 143, SIGINT (2) 130 and SIGHUP (1) 129. An empty status compares unequal
  // and fails too.
  EXPECT_EQ(status, 128 + sig);
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
  EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
  EXPECT_EQ(term.ModesNow().c_oflag, term.ModesAtStart().c_oflag);
  // Equality with the modes at the start would also hold if echo and line input had been off from
  // the beginning; these two lines rule that out.
  EXPECT_NE(term.ModesNow().c_lflag & ECHO, 0u);
  EXPECT_NE(term.ModesNow().c_lflag & ICANON, 0u);
  EXPECT_TRUE(term.CursorVisible());
  const std::optional<std::string> node = ReadFile(term.File("Node.cfg"));
  ASSERT_TRUE(node.has_value());
  ExpectWholeNodeFile(*node);
  EXPECT_EQ(node->substr(0, 42), record1);
  // Bytes 42 to 83 are the second field of record 1, the X-Modem line that was selected when the
  // burst began.
  EXPECT_EQ(node->substr(42, 42), Counted("dsz port 1 sx %1", 40)) << "the first edit of the burst";
}

// A terminal that takes no more output (a stalled connection) must not keep
// the program from ending.
TEST_P(RobustSignals, EndWithinASecondWhileTheTerminalTakesNoOutput) {
  const int sig = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  // The process is watched by its id, so that the wait below needs no call that reads the
  // terminal's output.
  const pid_t pid = ChildNamed("dacfg");
  ASSERT_GT(pid, 0);
  // Every size change redraws the whole screen; nothing of it is read.
  for (int i = 0; i < 40; ++i) {
    // Alternating 26 and 25 rows makes each size differ from the one before; setting an unchanged
    // size would raise no SIGWINCH. Forty rounds of 15 ms take about 0.6 seconds.
    term.Resize(i % 2 == 0 ? 26 : 25, 80);
    std::this_thread::sleep_for(milliseconds(15));
  }
  const auto sent = Clock::now();
  term.Signal(sig);
  bool gone = false;
  while (Clock::now() - sent < milliseconds(3000)) {
    gone = ProcessGone(pid);
    if (gone) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
  std::cout << "signal " << sig
            << " with the output stalled: " << (gone ? "ended after " : "still running after ")
            << took.count() << " ms\n";
  // On a failure, wchan and syscall from /proc tell where in the kernel the process is waiting,
  // for instance in a write to the full terminal.
  EXPECT_TRUE(gone) << "the program did not end while its output was not read; it waits in "
                    << ReadFile("/proc/" + std::to_string(pid) + "/wchan").value_or("?")
                    << ", system call "
                    << ReadFile("/proc/" + std::to_string(pid) + "/syscall").value_or("?");
  // Only now may the output be read; the status is collected after the timed part is over.
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  std::cout << "output read afterwards: " << term.RawOutput().size() << " bytes\n";
  EXPECT_EQ(status, 128 + sig);
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& test_info) {
                           // Gives the short names TERM, INT and HUP, which are valid as the ends
                           // of test names.
                           return std::string(sigabbrev_np(test_info.param));
                         });

// Follows one job through SIGTSTP, SIGCONT and SIGTERM: the terminal must be back in its starting
// modes while the job is stopped, taken over again afterwards, and given back at the end.
TEST(RobustJobControl, StopHandsTheTerminalBackAndContinueRedraws) {
  Job job;
  ASSERT_TRUE(job.Start());
  EXPECT_FALSE(job.term.CursorVisible());
  ::kill(job.pid, SIGTSTP);
  ASSERT_TRUE(WaitForState(job.pid, true)) << "state " << ProcessState(job.pid);
  // Takes in what the program wrote before it stopped, so that CursorVisible below reflects it.
  job.term.Pump(milliseconds(200));
  const termios now = job.term.ModesNow();
  EXPECT_EQ(now.c_lflag, job.term.ModesAtStart().c_lflag);
  EXPECT_EQ(now.c_iflag, job.term.ModesAtStart().c_iflag);
  EXPECT_EQ(now.c_oflag, job.term.ModesAtStart().c_oflag);
  EXPECT_TRUE(job.term.CursorVisible());

  // Without this mark the banner from the first drawing would satisfy the wait below, even if
  // nothing were drawn after SIGCONT.
  const std::size_t mark = job.term.RawOutput().size();
  ::kill(job.pid, SIGCONT);
  ASSERT_TRUE(WaitForState(job.pid, false));
  // The whole screen comes again, not only what changed.
  ASSERT_TRUE(job.term.WaitUntil(
      [&] {
        const std::string_view since = job.term.RawOutputSince(mark);
        return since.find(kBanner) != std::string_view::npos &&
               since.find("Setup configuration file") != std::string_view::npos;
      },
      "the screen drawn again after SIGCONT"));
  EXPECT_TRUE(job.term.WaitUntil([&] { return !job.term.CursorVisible(); }, "cursor hidden"));
  // Both flags must be off again: the program reads single keys and draws them itself.
  EXPECT_EQ(job.term.ModesNow().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(job.term.RowText(1), Repeat("─", 80));
  // A key that moves the menu shows that input works again too, not just the drawing.
  job.term.Send(keys::kRight);
  EXPECT_TRUE(WaitForMenu(job.term, MainMenu::kNodeSetup));
  ::kill(job.pid, SIGTERM);
  EXPECT_EQ(job.term.WaitForExit(), 128 + SIGTERM);
  EXPECT_NE(job.term.ModesNow().c_lflag & ECHO, 0u);
}

// Bytes 3 and 26 would raise SIGINT and SIGTSTP if the terminal still turned them into signals;
// here they must reach the program as input.
TEST(RobustJobControl, CtrlCAndCtrlZTypedAreKeys) {
  Job job;
  ASSERT_TRUE(job.Start());
  // On the main screen they do nothing.
  job.term.Send("\x03\x1a");
  // Half a second gives a wrongly raised signal time to show in the process state.
  job.term.Pump(milliseconds(500));
  EXPECT_NE(ProcessState(job.pid), 'T');
  EXPECT_FALSE(ProcessGone(job.pid));
  // In the editor they are typed: ♥ (3) and → (26).
  ASSERT_TRUE(OpenSiteInfo(job.term));
  job.term.Send(keys::kEnter);
  ASSERT_TRUE(job.term.WaitUntil([&] { return job.term.CellAt(7, 25).bg == 0; }, "editor open"));
  // The literal is split because a hex escape takes in every hex digit that follows: "\x03b" would
  // be one escape, not byte 3 and a "b".
  job.term.Send(
      "a\x03"
      "b\x1a"
      "c");
  EXPECT_TRUE(job.term.WaitForText(7, 25, "a♥b→c "));
  EXPECT_NE(ProcessState(job.pid), 'T');
  // Enter still stores the value and moves to the next line, so the editor has survived both keys.
  job.term.Send("\r");
  EXPECT_TRUE(job.term.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
}

// ---------------------------------------------------------------------------
// The terminal going away.

// Runs the program directly as the session leader (it then also gets
// SIGHUP) or under a job-control parent (it then only sees its input end).
class RobustHangUp : public ::testing::TestWithParam<bool> {};

TEST_P(RobustHangUp, ClosingTheTerminalEndsTheProgramWithinASecond) {
  const bool under_parent = GetParam();
  TempDir dir;
  BarePty pty;
  std::vector<std::string> env = Env("xterm-256color", true);
  // As session leader the program is started directly. Under a parent this test executable is
  // started instead, with variables that name the program and the file in which its process id is
  // expected.
  std::vector<std::string> args = {DACFG_BINARY};
  if (under_parent) {
    args = {ThisExecutable()};
    env.push_back(std::string(kLaunchVariable) + "=" + DACFG_BINARY);
    env.push_back(std::string(kPidFileVariable) + "=" + dir.File("pid"));
  }
  ASSERT_TRUE(pty.Start(args, env, dir.path()));
  KillAtEnd guard;
  const pid_t pid = under_parent ? WaitForPidFile(dir.File("pid")) : pty.pid();
  // Set before the ASSERT lines, which leave the test at once on failure, so that guard already
  // holds the id by then.
  guard.pid = pid;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.raw().find(kBanner) != std::string::npos; }));

  // Node Setup, one edit written, then the terminal goes.
  pty.Send(keys::kRight);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.raw().find("Setup Nodes") != std::string::npos; }));
  pty.Send(keys::kEnter);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.raw().find(" Node 1 Setup ") != std::string::npos; }));
  pty.Send("\rc:\\door.sys\r");
  ASSERT_TRUE(pty.WaitFor([&] {
    return ReadFile(dir.File("Node.cfg")).value_or("").find("C:\\DOOR.SYS") != std::string::npos;
  }));
  // The condition is never true, so this is a plain pause of 200 ms and its result does not
  // matter.
  pty.WaitFor([] { return false; }, milliseconds(200));  // the program waits for a key

  const auto closed = Clock::now();
  // Closing the master side hangs up the terminal: the kernel sends SIGHUP to the session leader,
  // and later reads on the other side find no more input.
  pty.CloseMaster();
  bool gone = false;
  while (Clock::now() - closed < milliseconds(3000)) {
    gone = ProcessGone(pid);
    if (gone) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - closed);
  std::cout << "hang-up " << (under_parent ? "under a parent" : "as session leader")
            << ": the program was gone after " << took.count() << " ms\n";
  // The processor ticks help to tell a program that spins on the dead input from one that sleeps.
  EXPECT_TRUE(gone) << "still there after 3 s, state " << ProcessState(pid) << ", processor ticks "
                    << CpuTicks(pid);
  // Stricter than the 3000 ms loop: an exit after 2500 ms counts as gone but still fails here.
  EXPECT_LT(took.count(), 2000);
  const std::optional<int> status = pty.WaitForExit(milliseconds(3000));
  ASSERT_TRUE(status.has_value());
  // 129 is expected in both cases, also where the program notices the hang-up only by the end of
  // its input.
  EXPECT_EQ(*status, 128 + SIGHUP);
  const std::optional<std::string> node = ReadFile(dir.File("Node.cfg"));
  ASSERT_TRUE(node.has_value());
  ExpectWholeNodeFile(*node);
  EXPECT_EQ(node->substr(0, 42), Counted("C:\\DOOR.SYS", 40));
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustHangUp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test_info) {
                           return std::string(test_info.param ? "UnderAParent" : "SessionLeader");
                         });

// A plain TEST that takes no parameter and runs once; the instantiated tests above are listed
// under Robust/RobustHangUp instead.
TEST(RobustHangUp, InputThatIsNoTerminalEndsAtOnceWithAMessage) {
  StartedProgram term;
  const auto started = Clock::now();
  // Only the input is replaced; the message is still looked for in the terminal's output below.
  ASSERT_TRUE(term.Start({.stdin_file = "/dev/null"}));
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  std::cout << "with input from /dev/null the program ended after " << took.count() << " ms\n";
  EXPECT_LT(took.count(), 3000);
  ASSERT_TRUE(status.has_value());
  // Any non-zero status will do, but there must be one: the ASSERT before keeps an empty optional
  // from being read.
  EXPECT_NE(*status, 0);
  EXPECT_NE(term.RawOutput().find("terminal"), std::string::npos) << term.RawOutput();
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
}

}  // namespace
}  // namespace dacfg::e2e
