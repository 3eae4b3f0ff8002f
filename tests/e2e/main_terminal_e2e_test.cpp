// SPDX-License-Identifier: MIT
// How the program uses the terminal around its screen: other sizes, a locale
// without UTF-8, and an end forced by a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/repeat.hpp"

namespace dacfg::e2e {
namespace {

using test::Repeat;

TEST(TerminalE2eTest, ALargerTerminalShowsTheScreenAtTheTopLeft) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.rows = 30, .columns = 100}));
  // RowText spans the full width of the terminal, so the expected row has 100 cells: the 80 that
  // the screen fills and 20 blanks to their right. A centred or stretched screen would fail here.
  EXPECT_EQ(term.RowText(1), Repeat("─", 80) + Repeat(" ", 20));
  EXPECT_EQ(term.RowText(4), Repeat("░", 80) + Repeat(" ", 20));
  // The screen takes 25 rows, so these are the five rows left below it.
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(term.RowText(row), Repeat(" ", 100));
}

TEST(TerminalE2eTest, ASmallerTerminalGetsANoticeUntilItIsEnlarged) {
  StartedProgram term;
  ASSERT_TRUE(term.Start({.rows = 24, .columns = 80}));
  ASSERT_TRUE(term.WaitUntil([&] { return ScreenText(term).find("80 x 25") != std::string::npos; },
                             "a notice naming the size needed"));
  EXPECT_EQ(ScreenText(term).find("Setup configuration file"), std::string::npos);
  // No key is sent after the new size, so the redraw has to come from the resize alone.
  term.Resize(25, 80);
  ASSERT_TRUE(WaitForMainScreen(term));
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  EXPECT_EQ(ScreenText(term).find("80 x 25"), std::string::npos);
}

TEST(TerminalE2eTest, WithoutUtf8TheOutputIsSevenBitAndTheRulesStillShow) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = {"TERM=xterm-256color", "LANG=C", "LC_ALL=C"}}));
  // The line-drawing set of the terminal draws the rules.
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  // The row above is what the emulator shows, this is what the program sent: the rule must reach
  // the screen without a single byte of UTF-8.
  const std::string& raw = term.RawOutput();
  const auto high = std::find_if(raw.begin(), raw.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  EXPECT_EQ(high, raw.end()) << "byte " << (high - raw.begin()) << " of the output is not ASCII";
}

TEST(TerminalE2eTest, TerminationBySignalRestoresTheTerminal) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    StartedProgram term;
    ASSERT_TRUE(term.StartInMainScreen());
    EXPECT_FALSE(term.CursorVisible());
    term.Signal(sig);
    // WaitForExit gives no value for a program killed by a signal, so this passes only if the
    // program catches it and exits by itself: SIGTERM is 15, hence 143.
    EXPECT_EQ(term.WaitForExit(), 128 + sig);
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
    EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
    EXPECT_TRUE(term.CursorVisible());
    EXPECT_FALSE(term.AltScreenEverUsed());
    // The last screen stays visible.
    EXPECT_EQ(term.TextAt(15, 24, 34), kBanner);
  }
}

TEST(TerminalE2eTest, CtrlCIsAKeyNotAnInterrupt) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  term.Send(keys::kCtrlC);
  // Leaves time for an interrupt to take effect before Running is asked. The Right that follows
  // shows that keys are still handled.
  term.Pump(milliseconds(300));
  EXPECT_TRUE(term.Running());
  term.Send(keys::kRight);
  ASSERT_TRUE(WaitForMenu(term, MainMenu::kNodeSetup));
}

}  // namespace
}  // namespace dacfg::e2e
