// SPDX-License-Identifier: MIT
// How the program copes with the terminals it meets: other terminal types
// and locales, tmux in between, and a window that is too small.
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
// Terminal types and locales.

struct TermCase {
  std::string term;
  bool colours16;  // 16 or more colours; otherwise bright foregrounds are bold
};

std::ostream& operator<<(std::ostream& os, const TermCase& c) { return os << c.term; }

// What one run over the main screen and the Site Info screen saw.
struct Seen {
  Snapshot main;
  Snapshot site;
  Snapshot keys;  // the Site Info screen after the three fields took the keys
};

// PuTTY's and the Linux console's sequences, and this terminal type's own
// (from its terminfo entry), typed into the three fields of Site Info. The
// line editor appends an extended key as NUL (a blank) and its scan-code
// character, so each key shows as " " and one letter.
struct KeyField {
  int row;
  std::vector<std::string> sequences;
  std::string shown;
};

std::vector<KeyField> KeyFields(const std::string& term) {
  std::vector<std::string> own;
  for (const char* cap : {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kf1", "kf5"}) {
    own.push_back(TerminfoString(term, cap));
  }
  return {
      {7, own, " H P K M G O ; ?"},
      {9,
       {"\x1b[1~", "\x1b[4~", "\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[15~"},
       " G O ; < = > ?"},
      {11, {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"}, " ; < = > ?"},
  };
}

std::optional<Seen> Drive(const TermCase& tc, bool utf8) {
  SCOPED_TRACE(tc.term + (utf8 ? " in C.UTF-8" : " in C"));
  Seen seen;
  StartedProgram term;
  if (!term.StartInMainScreen({.env = Env(tc.term, utf8)})) return std::nullopt;
  // The frame may still be arriving after row 22 (the terminal passes it on
  // in pieces); the rows below it follow within milliseconds.
  term.Pump(milliseconds(100));
  seen.main = Take(term);
  if (!OpenSiteInfo(term)) return std::nullopt;
  term.Pump(milliseconds(100));
  seen.site = Take(term);

  for (const KeyField& f : KeyFields(tc.term)) {
    for (const std::string& s : f.sequences) {
      EXPECT_FALSE(s.empty()) << "no key sequence in the terminfo entry of " << tc.term;
    }
    term.Send(keys::kEnter);
    if (!term.WaitUntil([&] { return term.CellAt(f.row, 25).bg == 0; },
                        "the editor's black bar on row " + std::to_string(f.row))) {
      return std::nullopt;
    }
    std::string all;
    for (const std::string& s : f.sequences) all += s;
    term.Send(all);
    const int length = static_cast<int>(f.shown.size());
    EXPECT_TRUE(
        term.WaitUntil([&] { return term.TextAt(f.row, 25, length + 1) == f.shown + " "; },
                       "the keys shown as \"" + f.shown + "\" on row " + std::to_string(f.row),
                       milliseconds(5000)))
        << "sent " << ::testing::PrintToString(all);
    term.Send(keys::kEnter);
    if (!term.WaitUntil([&] { return term.CellAt(f.row, 25).bg == 1; },
                        "the value of row " + std::to_string(f.row) + " stored")) {
      return std::nullopt;
    }
  }
  seen.keys = Take(term);

  // Out through the exit, without saving.
  if (const ::testing::AssertionResult left = LeaveWithoutSaving(term); !left) {
    ADD_FAILURE() << left.message();
    return std::nullopt;
  }
  EXPECT_TRUE(term.WaitForTextInRow(1, "Be sure to visit"));
  EXPECT_EQ(term.WaitForExit(), 0);
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
  ExpectNoControlStrings(term.RawOutput(), utf8);
  // Shift Out (^N) shows the G1 set, which is the line-drawing set only once
  // it has been designated so (ESC ) 0, the entry's enacs).
  const std::string& raw = term.RawOutput();
  const std::size_t shift_out = raw.find('\x0e');
  if (shift_out != std::string::npos) {
    EXPECT_LT(raw.find("\x1b)0"), shift_out)
        << "Shift Out sent at byte " << shift_out << " with G1 never designated as line drawing";
  }
  return seen;
}

// Colours as the terminal type can show them: with 8 colours a bright
// foreground is its dark twin in bold.
void ExpectColours(const Cell& cell, int fg, int bg, bool colours16, const std::string& what) {
  const int want_fg = colours16 ? fg : fg & 7;
  const bool want_bold = !colours16 && fg >= 8;
  EXPECT_EQ(cell.fg, want_fg) << what;
  EXPECT_EQ(cell.bold, want_bold) << what;
  EXPECT_EQ(cell.bg, bg) << what;
}

class RobustTerminalTypes : public ::testing::TestWithParam<TermCase> {};

TEST_P(RobustTerminalTypes, EveryScreenReadsInBothLocales) {
  const TermCase& tc = GetParam();
  if (!TerminfoKnows(tc.term)) GTEST_SKIP() << "no terminfo entry for " << tc.term;

  const std::optional<Seen> u = Drive(tc, true);
  ASSERT_TRUE(u.has_value());
  const std::optional<Seen> c = Drive(tc, false);
  ASSERT_TRUE(c.has_value());

  // The PC glyphs under UTF-8.
  const Snapshot& m = u->main;
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(m.at(1, col).glyph, "─") << "row 1, column " << col;
    EXPECT_EQ(m.at(4, col).glyph, "░") << "row 4, column " << col;
  }
  bool logo_block = false;
  for (int row = 7; row <= 11; ++row) {
    for (int col = 2; col <= 79; ++col) logo_block = logo_block || m.at(row, col).glyph == "█";
  }
  EXPECT_TRUE(logo_block) << "no █ in the logo";
  EXPECT_EQ(u->site.at(6, 5).glyph, "╔");
  EXPECT_EQ(u->site.at(7, 5).glyph, "║");
  EXPECT_EQ(u->site.at(16, 76).glyph, "╝");

  for (const Seen* s : {&*u, &*c}) {
    const bool utf8 = s == &*u;
    SCOPED_TRACE(utf8 ? "C.UTF-8" : "C");
    std::string bar;
    for (int col = 1; col <= 80; ++col) bar += s->main.at(2, col).glyph;
    EXPECT_EQ(bar, kMenuBar);
    ExpectColours(s->main.at(15, 30), 15, 1, tc.colours16, "the banner, 15 on 1");
    ExpectColours(s->main.at(2, 10), 15, 13 & 7, tc.colours16, "the selected menu, 15 on 13");
    ExpectColours(s->main.at(2, 60), 15, 1, tc.colours16, "the menu bar, 15 on 1");
    ExpectColours(s->main.at(4, 1), 8, 0, tc.colours16, "the shading, 8 on 0");
    ExpectColours(s->main.at(22, 30), 11, 0, tc.colours16, "the hint, 11 on 0");
    ExpectColours(s->main.at(9, 5), 7, 4, tc.colours16, "the logo band, 7 on 4");
    ExpectColours(s->site.at(7, 7), 1, 7, tc.colours16, "the selected label, 1 on 15");
    ExpectColours(s->site.at(9, 7), 15, 1, tc.colours16, "a label, 15 on 1");
    ExpectColours(s->keys.at(7, 26), 11, 1, tc.colours16, "a value, 11 on 1");
    // The rules are lines in either locale.
    EXPECT_EQ(RowOf(s->main, 1), Repeat("─", 80));
    EXPECT_EQ(RowOf(s->main, 3), Repeat("─", 80));
    EXPECT_EQ(RowOf(s->main, 21), Repeat("─", 80));
  }

  // Without UTF-8 each cell shows the same letter, or a drawn stand-in where
  // UTF-8 shows a PC glyph: never a "?" or a blank, and line-drawing where
  // the glyph is a line. Colours are the same.
  const std::pair<const Snapshot*, const Snapshot*> pairs[] = {
      {&u->main, &c->main}, {&u->site, &c->site}, {&u->keys, &c->keys}};
  for (const auto& [a, b] : pairs) {
    for (int row = 1; row <= 25; ++row) {
      if (row == 18) continue;  // animated
      std::string bad;
      for (int col = 1; col <= 80; ++col) {
        const Cell& x = a->at(row, col);
        const Cell& y = b->at(row, col);
        bool ok;
        if (IsAscii(x.glyph)) {
          ok = y.glyph == x.glyph;
        } else {
          ok = Drawn(y.glyph);
          const bool line = x.glyph == "─" || x.glyph == "║" || x.glyph == "╔" || x.glyph == "╗" ||
                            x.glyph == "╚" || x.glyph == "╝";
          if (line) {
            ok =
                ok && (IsBoxOrBlock(y.glyph) || y.glyph == "+" || y.glyph == "-" || y.glyph == "|");
          }
        }
        ok = ok && x.fg == y.fg && x.bg == y.bg && x.bold == y.bold && x.blink == y.blink;
        if (!ok) bad += " " + std::to_string(col);
      }
      if (!bad.empty()) {
        ADD_FAILURE() << "row " << row << " differs in columns" << bad << "\n  UTF-8: |"
                      << RowOf(*a, row) << "|\n  C:     |" << RowOf(*b, row) << "|";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustTerminalTypes,
                         ::testing::Values(TermCase{"xterm-256color", true},
                                           TermCase{"xterm", false}, TermCase{"screen", false},
                                           TermCase{"tmux-256color", true},
                                           TermCase{"linux", false}),
                         [](const ::testing::TestParamInfo<TermCase>& test_info) {
                           std::string name;
                           for (const char ch : test_info.param.term) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------
// Under tmux.

class RobustUnderTmux : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    // The server goes with its last session; make sure on a failed run too.
    std::system(("tmux -S " + dir_.File("tmux.sock") + " kill-server >/dev/null 2>&1").c_str());
  }
  TempDir dir_;
};

TEST_P(RobustUnderTmux, TheScreensAndKeysComeThroughTmux) {
  const bool utf8 = GetParam();
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  PtyHarness term;
  // One row more than the program needs, for tmux's status line.
  std::vector<std::string> env = Env("xterm-256color", utf8);
  env.push_back("HOME=" + dir_.path());
  env.push_back("TMUX_TMPDIR=" + dir_.path());
  env.push_back("SHELL=/bin/sh");
  ASSERT_TRUE(
      term.Start({.argv = {"/usr/bin/tmux", "-S", dir_.File("tmux.sock"), "-f", "/dev/null",
                           "new-session", "-c", dir_.path(), std::string("exec ") + DACFG_BINARY},
                  .cwd = dir_.path(),
                  .env = env,
                  .rows = 26,
                  .columns = 80}));
  ASSERT_TRUE(WaitForMainScreen(term));
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  EXPECT_EQ(term.RowText(2), kMenuBar);
  EXPECT_EQ(term.RowText(21), Repeat("─", 80));
  if (utf8) {
    EXPECT_EQ(term.RowText(4), Repeat("░", 80));
  }
  for (int col = 1; col <= 80; ++col) {
    EXPECT_TRUE(Drawn(term.CellAt(5, col).glyph)) << "shading at row 5, column " << col;
  }
  // tmux presents the program's 8-colour view (its TERM inside is screen or
  // tmux-256color): either way the banner is white on blue.
  const Cell banner = term.CellAt(15, 30);
  EXPECT_EQ(banner.bg, 1);
  EXPECT_TRUE(banner.fg == 15 || (banner.fg == 7 && banner.bold)) << banner.fg;

  ASSERT_TRUE(OpenSiteInfo(term));
  const std::string corner = term.CellAt(6, 5).glyph;
  EXPECT_TRUE(corner == "╔" || corner == "┌" || corner == "+") << corner;
  EXPECT_EQ(term.TextAt(7, 7, 17), "SysOp First Name:");
  // Keys as xterm sends them, translated by tmux for the program.
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(7, 25).bg == 0; }, "the editor open"));
  term.Send(std::string(keys::kHome) + std::string(keys::kEnd) + std::string(keys::kF1) +
            std::string(keys::kF5) + std::string(keys::kUp) + "x");
  EXPECT_TRUE(term.WaitForText(7, 25, " G O ; ? Hx "));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  ASSERT_TRUE(LeaveWithoutSaving(term));
  // The program's farewell, then tmux ends with its only window.
  const std::optional<int> status = term.WaitForExit();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), std::string());
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustUnderTmux, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& test_info) {
                           return std::string(test_info.param ? "Utf8" : "CLocale");
                         });

// ---------------------------------------------------------------------------
// Too small a terminal.

bool NoticeShown(const PtyHarness& term) {
  return ScreenText(term).find("80 x 25") != std::string::npos;
}

TEST(RobustResize, KeysTypedWhileTooSmallActAfterGrowingInOrder) {
  StartedProgram term;
  ASSERT_TRUE(term.Start({.rows = 20, .columns = 70}));
  ASSERT_TRUE(term.WaitUntil([&] { return NoticeShown(term); }, "the notice of the size needed"));
  // Right, Enter: the Node Setup screen, but only once it can be seen.
  term.Send(std::string(keys::kRight) + std::string(keys::kEnter));
  term.Pump(milliseconds(500));
  EXPECT_TRUE(NoticeShown(term));
  EXPECT_EQ(ScreenText(term).find("Node"), std::string::npos) << ScreenText(term);
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitForText(6, 33, " Node 1 Setup "));
  EXPECT_EQ(term.RowText(1), Repeat("─", 80));
  EXPECT_EQ(term.RowText(2), kMenuBar);
  EXPECT_FALSE(NoticeShown(term));
}

struct Size {
  int rows, columns;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.columns << " x " << s.rows; }

class RobustShrink : public ::testing::TestWithParam<Size> {};

TEST_P(RobustShrink, SiteInfoComesBackAsItWasAndTheKeysActInOrder) {
  const Size small = GetParam();
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen(
      {}, {{"DA.CFG", test::SiteRecordBytes("Lantern Street", "Mira", "Osgun", "NO")}}));
  ASSERT_TRUE(OpenSiteInfo(term));
  term.Send(keys::kDown);
  ASSERT_TRUE(term.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  term.Send(keys::kDown);
  ASSERT_TRUE(term.WaitForText(22, 28, "Enter Bulletin Board name"));
  ASSERT_TRUE(term.Settle());
  const Snapshot before = Take(term);

  // Small, then large again: the same screen, line 3 still selected.
  term.Resize(small.rows, small.columns);
  ASSERT_TRUE(term.WaitUntil([&] { return NoticeShown(term); }, "the notice of the size needed"));
  EXPECT_EQ(ScreenText(term).find("Site Info"), std::string::npos);
  // Waiting for a larger terminal costs no processor time.
  const pid_t pid = ChildNamed("dacfg");
  ASSERT_GT(pid, 0);
  const long ticks_before = CpuTicks(pid);
  term.Pump(milliseconds(1000));
  const long ticks = CpuTicks(pid) - ticks_before;
  std::cout << "processor time while too small: " << ticks << " of " << ::sysconf(_SC_CLK_TCK)
            << " ticks in one second\n";
  EXPECT_LT(ticks, ::sysconf(_SC_CLK_TCK) / 4);
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitForText(6, 34, " Site Info "));
  ASSERT_TRUE(term.Settle());
  EXPECT_EQ(Differences(before, Take(term)), "");

  // Keys typed while small: Up to line 2, Enter, a name, Enter. In order they
  // edit the last name; Enter before Up would edit the BBS name.
  term.Resize(small.rows, small.columns);
  ASSERT_TRUE(term.WaitUntil([&] { return NoticeShown(term); }, "the notice again"));
  term.Send(std::string(keys::kUp) + "\rZed\r");
  term.Pump(milliseconds(300));
  EXPECT_TRUE(NoticeShown(term));
  EXPECT_EQ(ScreenText(term).find("Zed"), std::string::npos) << "typed keys acted while hidden";
  term.Resize(25, 80);
  // The editor adds to the end of the value.
  ASSERT_TRUE(term.WaitForText(9, 25, "OsgunZed "));
  EXPECT_TRUE(term.WaitForText(11, 25, "Lantern Street "));
  EXPECT_TRUE(term.WaitForText(22, 28, "Enter Bulletin Board name"));
  EXPECT_TRUE(term.WaitForText(7, 25, "Mira "));
  EXPECT_EQ(term.CellAt(11, 7).bg, 7) << "line 3 selected";
  EXPECT_FALSE(NoticeShown(term));
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustShrink,
                         ::testing::Values(Size{20, 70}, Size{25, 79}, Size{24, 80}),
                         [](const ::testing::TestParamInfo<Size>& test_info) {
                           return std::to_string(test_info.param.columns) + "x" +
                                  std::to_string(test_info.param.rows);
                         });

}  // namespace
}  // namespace dacfg::e2e
