// SPDX-License-Identifier: MIT
// The pty harness checked against small shell commands, independent of the
// program under test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/pc_colours.hpp"
#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {
namespace {

// Runs short shell scripts on a pty and checks what the harness reports about their screen, keys,
// modes, exit and output. Shell wraps a script for /bin/sh and adds a PATH to the default
// environment, so that tools such as stty and od are found. A test starts the script, waits for
// text that proves it has got far enough, and only then looks at the state. Many scripts end in a
// sleep, which keeps the program running during the checks.
StartOptions Shell(const std::string& script) {
  StartOptions o;
  o.argv = {"/bin/sh", "-c", script};
  o.env.push_back("PATH=/usr/bin:/bin");
  return o;
}

TEST(PcColourOfIndexTest, SwapsBlueRedAndCyanBrownAndIsItsOwnInverse) {
  // The two numberings swap bits 0 and 2 and keep bits 1 and 3: index 3 (0011) becomes 6 (0110),
  // index 9 (1001) becomes 12 (1100). Swapping twice gives the index back.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(PcColourOfIndex(i), expected[i]) << "index " << i;
    EXPECT_EQ(PcColourOfIndex(PcColourOfIndex(i)), i) << "index " << i;
  }
  EXPECT_EQ(PcColourOfIndex(16), kOtherColour);
  EXPECT_EQ(PcColourOfIndex(-1), kOtherColour);
}

TEST(PtyHarnessTest, ReadsGlyphsColoursAndFlagsOfCells) {
  PtyHarness t;
  // The octal bytes are the UTF-8 forms of ─, ░ and █, three bytes each. The reset before C leaves
  // it with the default colours.
  ASSERT_TRUE(t.Start(
      Shell("printf '\\033[34;40mA\\033[1;95;45mB\\033[0mC\\033[5;38;5;11;48;5;200mD\\033[0m"
            "\\342\\224\\200\\342\\226\\221\\342\\226\\210'; sleep 5")));
  ASSERT_TRUE(t.WaitForText(1, 1, "ABCD─░█"));

  const Cell a = t.CellAt(1, 1);
  EXPECT_EQ(a.fg, colour::kBlue);  // index 4 is PC blue
  EXPECT_EQ(a.bg, colour::kBlack);
  EXPECT_FALSE(a.bold);

  const Cell b = t.CellAt(1, 2);
  EXPECT_EQ(b.fg, colour::kLightMagenta);  // index 13 is PC light magenta
  EXPECT_EQ(b.bg, colour::kMagenta);
  EXPECT_TRUE(b.bold);

  const Cell c = t.CellAt(1, 3);
  EXPECT_EQ(c.fg, kDefaultColour);
  EXPECT_EQ(c.bg, kDefaultColour);
  EXPECT_FALSE(c.bold);

  const Cell d = t.CellAt(1, 4);
  EXPECT_EQ(d.fg, colour::kYellow);  // index 11 is PC yellow
  // Background 200 of the 256-colour palette lies outside the 16 PC colours.
  EXPECT_EQ(d.bg, kOtherColour);
  EXPECT_TRUE(d.blink);

  EXPECT_EQ(t.CellAt(1, 6).glyph, "░");
  EXPECT_EQ(t.CellAt(1, 8).glyph, " ");  // never written
  // Seven cells are written and 73 of the 80 columns stay blank. size() counts bytes, so the
  // written part is measured as a string and not as 7.
  EXPECT_EQ(t.RowText(1).size(), std::string("ABCD─░█").size() + 73);
  EXPECT_NE(t.RawOutput().find("\x1b[1;95;45mB"), std::string::npos);
}

TEST(PtyHarnessTest, RunsInTheGivenDirectoryWithTheGivenEnvironment) {
  TempDir dir;
  StartOptions o = Shell("pwd; echo \"$TERM/$LC_ALL\"; stty size; sleep 5");
  o.cwd = dir.path();
  PtyHarness t;
  ASSERT_TRUE(t.Start(o));
  // The size is printed last, so the two lines above it are complete once it shows.
  ASSERT_TRUE(t.WaitForText(3, 1, "25 80"));
  // One column more than the path is read, to show that nothing follows it.
  EXPECT_EQ(t.TextAt(1, 1, static_cast<int>(dir.path().size()) + 1), dir.path() + " ");
  EXPECT_EQ(t.TextAt(2, 1, 25), "xterm-256color/C.UTF-8   ");
}

TEST(PtyHarnessTest, UsesTheGivenSize) {
  StartOptions o = Shell("stty size; sleep 5");
  o.rows = 30;
  o.columns = 100;
  PtyHarness t;
  ASSERT_TRUE(t.Start(o));
  ASSERT_TRUE(t.WaitForText(1, 1, "30 100"));
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.RowText(30).size(), 100u);
}

TEST(PtyHarnessTest, ResizeReachesTheProgramAndTheScreen) {
  PtyHarness t;
  // "ready" is printed after the trap is set, so a resize after it is not missed. The shell runs a
  // trap only between commands, hence the loop of short sleeps.
  ASSERT_TRUE(t.Start(Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done")));
  ASSERT_TRUE(t.WaitForText(1, 1, "ready"));
  t.Resize(30, 100);
  ASSERT_TRUE(t.WaitForText(2, 1, "30 100"));
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.RowText(30).size(), 100u);
  t.Signal(SIGTERM);
  // A signal death is a failure of WaitForExit, and the signal is kept.
  EXPECT_NONFATAL_FAILURE(t.WaitForExit(), "killed by signal");
  EXPECT_EQ(t.TermSignal(), SIGTERM);
}

TEST(PtyHarnessTest, SendsKeyBytesUnchanged) {
  PtyHarness t;
  // The keys sent below make nine bytes: three each for Up and F1, one each for Enter, Backspace
  // and Escape. head ends at the ninth, and od then prints them all.
  ASSERT_TRUE(t.Start(Shell("stty raw -echo; head -c 9 | od -An -tx1; sleep 5")));
  // Let stty switch modes before the keys arrive, or the line discipline
  // could turn the Enter into a line feed.
  t.Pump(milliseconds(300));
  t.Send(keys::kUp);
  t.Send(keys::kF1);
  t.Send(keys::kEnter);
  t.Send(keys::kBackspace);
  t.Send(keys::kEscape);
  ASSERT_TRUE(t.WaitForTextInRow(1, "1b 5b 41 1b 4f 50 0d 7f 1b"));
}

TEST(PtyHarnessTest, ReportsExitCodeAndTerminalModesLeftBehind) {
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("stty -echo -icanon; exit 3")));
  EXPECT_EQ(t.WaitForExit(), 3);
  // The modes at the start must still have both flags that the script clears, or finding them
  // clear afterwards would prove nothing.
  EXPECT_NE(t.ModesAtStart().c_lflag & ECHO, 0u);
  EXPECT_NE(t.ModesAtStart().c_lflag & ICANON, 0u);
  EXPECT_EQ(t.ModesNow().c_lflag & ECHO, 0u);
  EXPECT_EQ(t.ModesNow().c_lflag & ICANON, 0u);
}

TEST(PtyHarnessTest, SeesTheStandardInputRedirected) {
  for (const bool redirect : {false, true}) {
    StartOptions o = Shell("if [ -t 0 ]; then echo tty; else echo notty; fi");
    if (redirect) o.stdin_file = "/dev/null";
    PtyHarness t;
    ASSERT_TRUE(t.Start(o));
    EXPECT_EQ(t.WaitForExit(), 0);
    EXPECT_EQ(t.TextAt(1, 1, 6), redirect ? "notty " : "tty   ");
  }
}

TEST(PtyHarnessTest, TracksCursorVisibilityAlternateScreenAndBell) {
  PtyHarness t;
  // The x comes after the escape sequence and the bell, so both have been handled once it shows.
  ASSERT_TRUE(t.Start(Shell("printf '\\033[?25l\\007x'; sleep 5")));
  ASSERT_TRUE(t.WaitForText(1, 1, "x"));
  EXPECT_FALSE(t.CursorVisible());
  EXPECT_TRUE(t.CursorEverHidden());
  EXPECT_FALSE(t.AltScreenEverUsed());
  EXPECT_EQ(t.BellCount(), 1);

  PtyHarness u;
  // This script undoes both changes before it ends, so the "ever" flags must remember what the
  // current state no longer shows.
  ASSERT_TRUE(u.Start(Shell("printf '\\033[?25l\\033[?1049hy\\033[?1049l\\033[?25h'; exit 0")));
  EXPECT_EQ(u.WaitForExit(), 0);
  EXPECT_TRUE(u.AltScreenEverUsed());
  EXPECT_TRUE(u.CursorVisible());
  EXPECT_TRUE(u.CursorEverHidden());
  EXPECT_EQ(u.CellAt(1, 1).glyph, " ");  // the y went to the alternate screen
}

TEST(PtyHarnessTest, ACharacterCutBetweenTwoWritesShowsWhole) {
  // The first write ends inside a block's UTF-8 bytes, after a space; the
  // rest follows later, so the harness reads the two apart.
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("printf ' \\342'; sleep 0.5; printf '\\226\\210x'; sleep 5")));
  ASSERT_TRUE(t.WaitForText(1, 3, "x"));
  EXPECT_EQ(t.TextAt(1, 1, 3), " █x");
  // Space, block and x take three columns, although the block is three bytes long.
  EXPECT_EQ(t.CursorPosition(), std::make_pair(1, 4));
}

TEST(PtyHarnessTest, CursorPositionIsOneBased) {
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("printf '\\033[5;7Hz'; sleep 5")));
  ASSERT_TRUE(t.WaitForText(5, 7, "z"));
  // Writing the z in column 7 moves the cursor on to column 8.
  EXPECT_EQ(t.CursorPosition(), std::make_pair(5, 8));
}

TEST(PtyHarnessTest, AWaitThatTimesOutFailsWithTheScreen) {
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("echo hello; sleep 5")));
  ASSERT_TRUE(t.WaitForText(1, 1, "hello"));
  // Starts as true, so that the false checked below can only come from the wait.
  bool result = true;
  EXPECT_NONFATAL_FAILURE(result = t.WaitForText(2, 1, "never", milliseconds(200)), " 1|hello");
  EXPECT_FALSE(result);
}

TEST(PtyHarnessTest, AWaitFailsAtOnceWhenTheProgramHasEnded) {
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("echo bye")));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(t.WaitForText(5, 1, "never", milliseconds(8000)), "program ended");
  // Half the timeout given above: a wait that ran its full 8 seconds would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(PtyHarnessTest, SettleWaitsForQuietOutput) {
  PtyHarness t;
  ASSERT_TRUE(t.Start(Shell("for i in 1 2 3; do echo $i; sleep 0.1; done; sleep 5")));
  // The quiet time is longer than the 0.1 second gaps between the lines, so a pause inside the
  // loop does not pass for the end of the output.
  ASSERT_TRUE(t.Settle(milliseconds(400)));
  EXPECT_EQ(t.TextAt(3, 1, 1), "3");
  const std::size_t mark = t.RawOutput().size();
  EXPECT_TRUE(t.RawOutputSince(mark).empty());
}

TEST(PtyHarnessTest, PassesSanitizerOptionsOnAndFailsOnASanitizerReport) {
  const char* old = std::getenv("UBSAN_OPTIONS");
  // Copied before setenv, which may invalidate the pointer getenv returned. The pointer itself is
  // later used only to tell an unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("UBSAN_OPTIONS", "print_stacktrace=1", 1);
  {
    PtyHarness t;
    ASSERT_TRUE(t.Start(Shell("echo \"[$UBSAN_OPTIONS]\"")));
    EXPECT_EQ(t.WaitForExit(), 0);
    EXPECT_EQ(t.TextAt(1, 1, 20), "[print_stacktrace=1]");
  }
  if (old != nullptr) {
    ::setenv("UBSAN_OPTIONS", saved.c_str(), 1);
  } else {
    ::unsetenv("UBSAN_OPTIONS");
  }

  // The script only echoes the text of a report and exits with 0, so the failure has to come from
  // the output and not from the exit code.
  EXPECT_NONFATAL_FAILURE(
      {
        PtyHarness t;
        if (t.Start(Shell("echo 'x.cpp:3:5: runtime error: signed integer overflow'"))) {
          t.WaitForExit();
        }
      },
      "sanitizer report");
}

TEST(PtyHarnessTest, KillsTheProgramWhenDestroyed) {
  int pid = 0;
  {
    PtyHarness t;
    // exec replaces the shell and keeps its process id, so the id printed is that of the sleep.
    ASSERT_TRUE(t.Start(Shell("echo \"pid=$$\"; exec sleep 30")));
    ASSERT_TRUE(t.WaitForText(1, 1, "pid="));
    // Skips the four characters of "pid="; stoi stops at the blanks that fill the row.
    pid = std::stoi(t.RowText(1).substr(4));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(t.Running());
  }
  // Signal 0 only asks whether the process exists. An ended child that nobody has waited for still
  // does, so ESRCH shows that it was reaped as well as killed.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace dacfg::e2e
