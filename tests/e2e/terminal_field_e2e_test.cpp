// SPDX-License-Identifier: MIT
// The terminal layer as terminals in the field use it: entries with padding,
// a terminal that cannot place the cursor, a slow link, Alt with control
// keys, Ctrl+J, a Latin-1 terminal, a flood of keys, the file-size limit and
// a failure before the first screen.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {
namespace {

using test::Counted;

const std::string kFirstNameHint = "Enter SysOp's first name (No Alias)";
const std::string kLastNameHint = "Enter SysOp's last name (No Alias)";

std::vector<std::string> Env(const std::string& term, std::vector<std::string> more = {}) {
  std::vector<std::string> env = {"TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// The program started by the shell after `before` (shell commands).
std::vector<std::string> ThroughShell(const std::string& before) {
  return {"/bin/sh", "-c", before + "; exec " + std::string(DACFG_BINARY)};
}

// ---------------------------------------------------------------------------
// Entries whose strings carry delays ($<n>).

class PaddedEntries : public ::testing::TestWithParam<const char*> {};

TEST_P(PaddedEntries, MainScreenAndASiteInfoEditSendNoDelayAsText) {
  const std::string type = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env(type)}));
  EXPECT_EQ(term.TextAt(2, 1, 80),
            "  Configuration     Node Setup     Documentation                          Exit  ");
  EXPECT_EQ(term.TextAt(1, 1, 3), "───");
  ASSERT_TRUE(OpenSiteInfo(term));
  EXPECT_EQ(term.TextAt(6, 5, 1), "╔");
  EXPECT_EQ(term.TextAt(7, 7, 17), "SysOp First Name:");
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(7, 25).bg == 0; }, "the editor's bar"));
  term.Send("Ann\r");
  ASSERT_TRUE(term.WaitForText(22, 23, kLastNameHint));
  EXPECT_TRUE(term.WaitForText(7, 25, "Ann "));
  EXPECT_EQ(term.TextAt(9, 7, 17), "SysOp Last Name :");
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term));
  term.Signal(SIGTERM);
  EXPECT_EQ(term.WaitForExit(), 128 + SIGTERM);
  const std::string& raw = term.RawOutput();
  const std::size_t at = raw.find("$<");
  EXPECT_EQ(at, std::string::npos)
      << "a delay sent as text: "
      << ::testing::PrintToString(raw.substr(at == std::string::npos ? 0 : at, 12));
}

INSTANTIATE_TEST_SUITE_P(Field, PaddedEntries, ::testing::Values("vt100", "vt102"));

// ---------------------------------------------------------------------------
// A terminal that cannot place the cursor.

TEST(FieldTerminal, DumbTerminalIsRefusedBeforeAnythingIsDrawnOrCreated) {
  StartedProgram term;
  ASSERT_TRUE(term.Start({.env = Env("dumb")}));
  EXPECT_EQ(term.WaitForExit(), 1);
  const std::string& raw = term.RawOutput();
  EXPECT_NE(raw.find("dacfg: the terminal (TERM=dumb) cannot place the cursor"), std::string::npos)
      << raw;
  EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "drawn: " << ::testing::PrintToString(raw);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 1) << raw;
  EXPECT_FALSE(ReadFile(term.File("DA.CFG")).has_value());
  ExpectTerminalRestored(term);
}

TEST(FieldTerminal, AnUnknownTerminalTypeGetsAnsiSequences) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env("no-such-terminal-type")}));
  EXPECT_EQ(term.CellAt(15, 30).fg, 15);
  EXPECT_EQ(term.CellAt(15, 30).bg, 1);
}

// ---------------------------------------------------------------------------
// A slow link.

TEST(FieldTerminal, ASplitDownArrowIsDownUnderALongerEscapeWait) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env("xterm-256color", {"ESCDELAY=800"})}));
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send(keys::kEscape);
  term.Pump(milliseconds(400));
  term.Send("[B");
  EXPECT_TRUE(term.WaitForText(22, 23, kLastNameHint));
  EXPECT_EQ(term.TextAt(6, 34, 11), " Site Info ");
  // A lone Escape still counts, after the wait.
  term.Send(keys::kEscape);
  EXPECT_TRUE(WaitForMainScreen(term));
}

TEST(FieldTerminal, ASplitDownArrowIsEscapeUnderTheUsualWait) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env("xterm-256color")}));
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send(keys::kEscape);
  term.Pump(milliseconds(400));
  EXPECT_TRUE(WaitForMainScreen(term)) << "the Escape did not leave Site Info";
}

// ---------------------------------------------------------------------------
// Alt with control keys, Ctrl+J.

TEST(FieldTerminal, AltEnterAndCtrlJDoNothingAtTheMainMenu) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  term.Send("\x1b\r");  // Alt+Enter
  term.Pump(milliseconds(300));
  term.Send("\n");  // Ctrl+J
  term.Pump(milliseconds(300));
  term.Send("\x1b\r\n");  // Alt+Enter from a terminal in newline mode
  term.Pump(milliseconds(300));
  EXPECT_TRUE(WaitForMainScreen(term));
  EXPECT_EQ(term.TextAt(15, 24, 34), kBanner) << "a screen was opened";
  // The keys after them are read in order.
  term.Send(keys::kRight);
  EXPECT_TRUE(WaitForMenu(term, MainMenu::kNodeSetup));
}

TEST(FieldTerminal, EnterFromANewlineModeTerminalIsOneEnter) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  term.Send("\r\n");
  ASSERT_TRUE(term.WaitForText(6, 34, " Site Info "));
  term.Send("\r\n");
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(7, 25).bg == 0; }, "the editor's bar"));
  term.Send("Bo\r\n");
  // One Enter: the value is stored and line 2 selected, its editor not open.
  ASSERT_TRUE(term.WaitForText(22, 23, kLastNameHint));
  term.Pump(milliseconds(300));
  EXPECT_EQ(term.CellAt(9, 25).bg, 1);
  EXPECT_EQ(term.TextAt(7, 25, 3), "Bo ");
}

TEST(FieldTerminal, AltBackspaceDoesNotLeaveSiteInfo) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send("\x1b\x7f");
  term.Pump(milliseconds(300));
  term.Send(keys::kDown);
  EXPECT_TRUE(term.WaitForText(22, 23, kLastNameHint));
  EXPECT_EQ(term.TextAt(6, 34, 11), " Site Info ");
}

// ---------------------------------------------------------------------------
// A Latin-1 terminal under a UTF-8 locale; a flood of keys.

TEST(FieldTerminal, ABrokenUtf8SequenceKeepsTheKeysAfterIt) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  term.Send("\xe9\r");  // Latin-1 e-acute, then Enter: the Enter counts
  ASSERT_TRUE(term.WaitForText(6, 34, " Site Info "));
  ASSERT_TRUE(term.WaitForText(22, 23, kFirstNameHint));
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term));
  // A four-byte lead cut short by Enter: Enter, then Up as a key (line 5
  // selected), not a typed "A".
  term.Send("\xf0\r\x1b[A");
  ASSERT_TRUE(term.WaitForText(6, 34, " Site Info "));
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(15, 31).bg == 7; }, "line 5 selected"));
  EXPECT_EQ(term.CellAt(7, 7).bg, 1);
  EXPECT_EQ(term.RowText(22), std::string(80, ' '));
}

TEST(FieldTerminal, EveryKeyOfAFloodActsInOrderAndTheLastIsAnswered) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  ASSERT_TRUE(OpenSiteInfo(term));
  // 5 n + 1 Downs ("2") select line 2 only if none is lost or doubled; the
  // letters between them act as nothing.
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += "2xyz2xyz2x2xyz2";
  flood += "2";
  term.Send(flood);
  ASSERT_TRUE(term.WaitForText(22, 23, kLastNameHint, milliseconds(60000)));
  term.Pump(milliseconds(200));
  EXPECT_EQ(term.CellAt(9, 7).bg, 7) << "line 2 is not the selected line";
  EXPECT_EQ(term.CellAt(7, 7).bg, 1);
  term.Send(keys::kEscape);
  EXPECT_TRUE(WaitForMainScreen(term));
}

// ---------------------------------------------------------------------------
// The file-size limit.

TEST(FieldTerminal, ASaveUnderAFileSizeLimitOfZeroIsDiskFull) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.argv = ThroughShell("ulimit -f 0"), .env = Env("xterm")}));
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(7, 25).bg == 0; }, "the editor's bar"));
  term.Send("Ann\r");
  ASSERT_TRUE(term.WaitForText(22, 23, kLastNameHint));
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(AnswerSave(term, "y"));
  ASSERT_TRUE(term.WaitUntil(
      [&] { return ScreenText(term).find("Disk full in module") != std::string::npos; },
      "the Disk full report"));
  ASSERT_TRUE(term.WaitUntil(
      [&] { return ScreenText(term).find("Hit any key to return to system") != std::string::npos; },
      "the key wait"));
  term.Pump(milliseconds(500));  // keys typed before the wait are thrown away
  term.Send(" ");
  EXPECT_EQ(term.WaitForExit(), 61);
  ExpectTerminalRestored(term);
  EXPECT_EQ(ReadFile(term.File("DA.CFG")), std::string()) << "nothing of the record was written";
}

// ---------------------------------------------------------------------------
// A failure before the first screen.

TEST(FieldTerminal, AStartUpFailureIsReportedBelowTheTerminalsText) {
  // A record whose first length word is negative: "Illegal function call".
  const std::string site = std::string("\xFF\xFF", 2) + std::string(40, ' ') + Counted("Ann", 40) +
                           Counted("Lee", 40) + Counted("YES", 3);
  StartedProgram term;
  ASSERT_TRUE(
      term.Start({.argv = ThroughShell("printf 'earlier line one\\r\\nearlier line two\\r\\n'"),
                  .env = Env("xterm-256color")},
                 {{"DA.CFG", site}}));
  ASSERT_TRUE(term.WaitForTextInRow(6, "Hit any key to return to system"));
  EXPECT_EQ(term.TextAt(1, 1, 17), "earlier line one ");
  EXPECT_EQ(term.TextAt(2, 1, 17), "earlier line two ");
  EXPECT_EQ(term.TextAt(3, 1, 10), std::string(10, ' '));
  EXPECT_EQ(term.TextAt(4, 1, 32), "Illegal function call in module ");
  EXPECT_EQ(term.TextAt(5, 1, 10), std::string(10, ' '));
  term.Pump(milliseconds(500));  // keys typed before the wait are thrown away
  term.Send(" ");
  EXPECT_EQ(term.WaitForExit(), 5);
  ExpectTerminalRestored(term);
  EXPECT_EQ(term.TextAt(1, 1, 16), "earlier line one");
  EXPECT_EQ(term.TextAt(4, 1, 32), "Illegal function call in module ");
  const std::string& raw = term.RawOutput();
  EXPECT_EQ(raw.find("\x1b[2J"), std::string::npos) << "the terminal was cleared";
  EXPECT_EQ(raw.find("Configuration"), std::string::npos) << "a screen was drawn";
}

}  // namespace
}  // namespace dacfg::e2e
