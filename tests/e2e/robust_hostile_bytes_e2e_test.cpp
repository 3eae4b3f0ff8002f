// SPDX-License-Identifier: MIT
// Hostile bytes in the program's files and keys: they show as PC glyphs and
// never reach the terminal as control sequences.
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
// Hostile bytes.

// Texts a terminal would act on, were they sent to it as they are.
const std::string kClearAndTitle = "\x1b[2J\x1b]0;pwned\x07";  // 14 bytes
const std::string kClipboard = "\x1b]52;c;cHduZWQ=\x07";       // 17 bytes
const std::string kMoveAndC1 =
    "\x1b[10;10H\x9b"
    "2J\x9d"
    "0;\x90q";  // 17 bytes

class RobustHostileBytes : public ::testing::TestWithParam<bool> {};

TEST_P(RobustHostileBytes, SiteFileTextsShowAsGlyphsAndNeverReachTheTerminal) {
  const bool utf8 = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen(
      {.env = Env("xterm-256color", utf8)},
      {{"DA.CFG", test::SiteRecordBytes(kMoveAndC1, kClearAndTitle, kClipboard, "YES")}}));
  const int bells = term.BellCount();
  ASSERT_TRUE(OpenSiteInfo(term));
  ASSERT_TRUE(term.Settle());

  const std::string esc = utf8 ? "←" : "<";
  EXPECT_TRUE(term.WaitForText(7, 25, esc + "[2J" + esc + "]0;pwned "));
  EXPECT_TRUE(term.WaitForText(9, 25, esc + "]52;c;cHduZWQ= "));
  EXPECT_TRUE(term.WaitForText(11, 25, utf8 ? "←[10;10H¢2J¥0;Éq " : "<[10;10Hc2JY0;Eq "));
  // The bells of both texts rang, and nothing was cleared or moved.
  EXPECT_GE(term.BellCount(), bells + 2);
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  EXPECT_EQ(term.TextAt(6, 34, 11), " Site Info ");
  EXPECT_EQ(term.TextAt(7, 7, 17), "SysOp First Name:");
  EXPECT_EQ(term.TextAt(13, 7, 30), "Upload Toggle (YES=On NO=Off):");
  EXPECT_EQ(term.TextAt(10, 10, 3), "   ");
  ExpectNoControlStrings(term.RawOutput(), utf8);
  // The texts went out as glyphs, whole.
  if (utf8) {
    EXPECT_NE(term.RawOutput().find("\xE2\x86\x90[10;10H"), std::string::npos);
    EXPECT_NE(term.RawOutput().find("\xE2\x86\x90]52;c;cHduZWQ="), std::string::npos);
  }
  // Each bell went out as a lone BEL (no OSC is open, above): the bytes
  // around it are no part of an escape sequence.
  const std::string& raw = term.RawOutput();
  for (std::size_t at = raw.find('\x07'); at != std::string::npos; at = raw.find('\x07', at + 1)) {
    EXPECT_TRUE(at == 0 || raw[at - 1] != '\x1b') << "ESC BEL at " << at;
  }
}

TEST_P(RobustHostileBytes, NodeFileTextsShowAsGlyphsAndNeverReachTheTerminal) {
  const bool utf8 = GetParam();
  std::string node = Counted(kClipboard, 40) + Counted(kClearAndTitle, 40) +
                     Counted(kMoveAndC1, 40) + Counted("\x1bP1$q\x1b\\\x9c", 40);
  node += std::string(kNodeRecord - node.size(), '\0');
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env("xterm-256color", utf8)}, {{"Node.cfg", node}}));
  ASSERT_TRUE(OpenNodeSetup(term));
  ASSERT_TRUE(term.Settle());
  const std::string esc = utf8 ? "←" : "<";
  EXPECT_TRUE(term.WaitForText(7, 33, esc + "]52;c;cHduZWQ= "));
  EXPECT_TRUE(term.WaitForText(9, 33, esc + "[2J" + esc + "]0;pwned "));
  EXPECT_TRUE(term.WaitForText(10, 33, utf8 ? "←[10;10H¢2J¥0;Éq " : "<[10;10Hc2JY0;Eq "));
  EXPECT_TRUE(term.WaitForText(11, 33, utf8 ? "←P1$q←\\£ " : "<P1$q<\\L "));
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  EXPECT_EQ(term.TextAt(6, 33, 14), " Node 1 Setup ");
  ExpectNoControlStrings(term.RawOutput(), utf8);
  EXPECT_EQ(ReadFile(term.File("Node.cfg")), node) << "showing a record changes nothing";
}

TEST_P(RobustHostileBytes, TypedControlBytesShowAsGlyphsOrRingTheBell) {
  const bool utf8 = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.env = Env("xterm-256color", utf8)}));
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(7, 25).bg == 0; }, "editor open"));
  const std::size_t mark = term.RawOutput().size();
  const int bells = term.BellCount();
  const std::string esc = utf8 ? "←" : "<";

  // Escape alone is typed as ←; what follows it is then plain text.
  term.Send(keys::kEscape);
  ASSERT_TRUE(term.WaitForText(7, 25, esc + " "));
  term.Send("]52;c;cHduZWQ=\x07");
  ASSERT_TRUE(term.WaitForText(7, 25, esc + "]52;c;cHduZWQ= "));
  EXPECT_TRUE(term.WaitUntil([&] { return term.BellCount() > bells; }, "the bell"));
  term.Send(keys::kEscape);
  // The bell took no cell.
  ASSERT_TRUE(term.WaitForText(7, 40, esc + " "));
  term.Send("]0;pwned\x07");
  ASSERT_TRUE(term.WaitForText(7, 40, esc + "]0;pwned "));
  // C1 bytes: in UTF-8 not characters at all, and dropped; in the C locale
  // PC characters shown as their stand-ins.
  term.Send(
      "\x9b\x9d\x90"
      "z");
  ASSERT_TRUE(term.WaitForText(7, 49, utf8 ? "z " : "cYEz "));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  ExpectNoControlStrings(term.RawOutputSince(mark), utf8);
  if (!utf8) ExpectNoControlStrings(term.RawOutput(), utf8);
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustHostileBytes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& test_info) {
                           return std::string(test_info.param ? "Utf8" : "CLocale");
                         });

}  // namespace
}  // namespace dacfg::e2e
