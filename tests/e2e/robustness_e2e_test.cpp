// How the program copes with what the world does to it: other terminal types
// and locales, tmux in between, a window that is too small, signals, job
// control, a terminal that goes away, and hostile bytes in its files and keys.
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
#include "support/counted_text.hpp"
#include "support/repeat.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using test::Counted;

// ---------------------------------------------------------------------------
// A job-control parent for the program.
//
// Run as the session leader of a pseudo-terminal, the program's process group
// is orphaned, and the kernel silently drops a stop signal (SIGTSTP, or a
// Ctrl+Z turned into one) sent to it. A shell runs the program in a process
// group of its own, in the foreground, with the shell as its parent in the
// same session. This test binary plays that shell when started with
// DACFG_ROBUST_LAUNCH set: it starts the program so, writes the program's
// process id to DACFG_ROBUST_PIDFILE and ends with the program's status.

constexpr const char* kLaunchVariable = "DACFG_ROBUST_LAUNCH";
constexpr const char* kPidFileVariable = "DACFG_ROBUST_PIDFILE";

int RunAsJobControlParent(const char* program, const char* pid_file) {
  // Outlive a hang-up, to report what became of the program.
  ::signal(SIGHUP, SIG_IGN);
  const pid_t child = ::fork();
  if (child < 0) return 126;
  if (child == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::unsetenv(kLaunchVariable);
    ::unsetenv(kPidFileVariable);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(child, child);
  if (pid_file != nullptr) {
    const std::string partial = std::string(pid_file) + ".part";
    if (FILE* f = std::fopen(partial.c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(child));
      std::fclose(f);
      std::rename(partial.c_str(), pid_file);
    }
  }
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WUNTRACED | WCONTINUED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 125;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 200 + WTERMSIG(status);  // not a status the program uses
  }
}

[[maybe_unused]] const bool kRunsAsJobControlParent = [] {
  const char* program = std::getenv(kLaunchVariable);
  if (program == nullptr) return false;
  std::_Exit(RunAsJobControlParent(program, std::getenv(kPidFileVariable)));
}();

std::string ThisExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// ---------------------------------------------------------------------------
// Processes.

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), '?' when
// the process is gone.
char ProcessState(pid_t pid) {
  const auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return '?';
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return '?';
  return (*stat)[close + 2];
}

bool ProcessGone(pid_t pid) {
  const char s = ProcessState(pid);
  return s == '?' || s == 'Z' || s == 'X';
}

// Processor time (user + system) of a process in clock ticks.
long CpuTicks(pid_t pid) {
  const auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return -1;
  std::istringstream in(stat->substr(stat->rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields after the name start at field 3 (state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The child of this test process that runs `name`, 0 if none.
pid_t ChildNamed(const std::string& name) {
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = ReadFile(entry.path().string() + "/stat");
    if (!stat) continue;
    const std::size_t open = stat->find('(');
    const std::size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat->substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(stat->substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == me && state != "Z") return static_cast<pid_t>(std::stoi(pid));
  }
  return 0;
}

// Waits for the job-control parent to name the program's process.
pid_t WaitForPidFile(const std::string& path) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (Clock::now() < deadline) {
    if (const auto text = ReadFile(path); text && !text->empty()) return std::stoi(*text);
    std::this_thread::sleep_for(milliseconds(10));
  }
  ADD_FAILURE() << "the job-control parent never named the program's process";
  return 0;
}

// Kills a process at the end of a test unless it has ended by then.
struct KillAtEnd {
  pid_t pid = 0;
  ~KillAtEnd() {
    if (pid > 0 && !ProcessGone(pid)) ::kill(pid, SIGKILL);
  }
};

bool TerminfoKnows(const std::string& term) {
  return std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0;
}

// The string of a terminfo capability, as the terminal type sends it.
std::string TerminfoString(const std::string& term, const std::string& cap) {
  std::string out;
  FILE* p = ::popen(("tput -T " + term + " " + cap + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

std::vector<std::string> Env(const std::string& term, bool utf8) {
  const std::string locale = utf8 ? "C.UTF-8" : "C";
  return {"TERM=" + term, "LANG=" + locale, "LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
}

// ---------------------------------------------------------------------------
// Screens and output.

const std::string kConfigurationHint = "Setup configuration file";
const std::string kBanner = " Dial-Atlas Configuration Utility ";
const std::string kMenuBar =
    "  Configuration     Node Setup     Documentation                          Exit  ";

using test::Repeat;

std::string AllRows(const PtyHarness& term) {
  std::string all;
  for (int row = 1; row <= term.rows(); ++row) all += term.RowText(row) + "\n";
  return all;
}

struct Snapshot {
  std::vector<Cell> cells;  // 25 x 80, row by row
  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * 80 + (column - 1))];
  }
};

Snapshot Take(const PtyHarness& term) {
  Snapshot s;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) s.cells.push_back(term.CellAt(r, c));
  }
  return s;
}

std::string RowOf(const Snapshot& s, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c) out += s.at(row, c).glyph;
  return out;
}

bool SameCell(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
         a.blink == b.blink && a.reverse == b.reverse;
}

// Cell-by-cell differences, row 18 (the animated notice) left out.
std::string Differences(const Snapshot& want, const Snapshot& got) {
  std::ostringstream out;
  int shown = 0;
  for (int r = 1; r <= 25; ++r) {
    if (r == 18) continue;
    for (int c = 1; c <= 80; ++c) {
      const Cell& a = want.at(r, c);
      const Cell& b = got.at(r, c);
      if (SameCell(a, b)) continue;
      if (++shown > 12) return out.str() + "...\n";
      out << "(" << r << "," << c << "): \"" << a.glyph << "\" " << a.fg << "/" << a.bg
          << (a.bold ? " bold" : "") << " became \"" << b.glyph << "\" " << b.fg << "/" << b.bg
          << (b.bold ? " bold" : "") << "\n";
    }
  }
  return out.str();
}

bool IsAscii(const std::string& glyph) {
  return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
}

// A glyph that shows something: not blank, not a replacement.
bool Drawn(std::string_view glyph) {
  return !glyph.empty() && glyph != " " && glyph != "?" && glyph != "_";
}

// U+2500..U+259F: box drawing, blocks and shades.
bool IsBoxOrBlock(const std::string& glyph) {
  return glyph.size() == 3 && static_cast<unsigned char>(glyph[0]) == 0xE2 &&
         (static_cast<unsigned char>(glyph[1]) == 0x94 ||
          static_cast<unsigned char>(glyph[1]) == 0x95 ||
          static_cast<unsigned char>(glyph[1]) == 0x96);
}

// Why `raw` is not clean UTF-8 free of C1 controls (U+0080..U+009F), or empty.
std::string C1OrBadUtf8(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const auto b = static_cast<unsigned char>(raw[i]);
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    if (len == 0 || i + len > raw.size()) {
      return "a byte 0x" + std::to_string(b) + " that starts no UTF-8 character at " +
             std::to_string(i);
    }
    std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(raw[i + k]);
      if ((c & 0xC0) != 0x80) return "a broken UTF-8 character at " + std::to_string(i);
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x80 && cp <= 0x9F)
      return "the C1 control U+00" + std::to_string(cp) + " at " + std::to_string(i);
    i += len;
  }
  return std::string();
}

// The control strings a terminal acts on that the program never needs:
// OSC (title, clipboard, ...), DCS, APC, PM, SOS.
void ExpectNoControlStrings(std::string_view raw, bool utf8) {
  for (const char* intro : {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b\x07"}) {
    const std::size_t at = raw.find(intro);
    EXPECT_EQ(at, std::string_view::npos)
        << "the output holds ESC " << intro[1] << " at byte " << at << ": "
        << ::testing::PrintToString(std::string(raw.substr(at == 0 ? 0 : at - 1, 40)));
  }
  if (utf8) {
    EXPECT_EQ(C1OrBadUtf8(raw), "") << "the output holds a C1 control or a stray high byte";
  } else {
    const auto high = std::find_if(raw.begin(), raw.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(high, raw.end()) << "byte " << (high - raw.begin()) << " of the output is not ASCII";
  }
}

std::string SiteRecord(const std::string& bbs, const std::string& first, const std::string& last,
                       const std::string& upload) {
  return Counted(bbs, 40) + Counted(first, 40) + Counted(last, 40) + Counted(upload, 3);
}

// From the main screen: the Site Info box with line 1 selected.
bool OpenSiteInfo(PtyHarness& term, std::source_location where = std::source_location::current()) {
  term.Send(keys::kEnter);
  return term.WaitForText(6, 34, " Site Info ", kDefaultTimeout, where) &&
         term.WaitForText(22, 23, "Enter SysOp's first name (No Alias)", kDefaultTimeout, where);
}

// From the main screen: the Node Setup box of node 1, line 1 selected.
bool OpenNodeSetup(PtyHarness& term, std::source_location where = std::source_location::current()) {
  term.Send(keys::kRight);
  if (!term.WaitForText(22, 35, "Setup Nodes", kDefaultTimeout, where)) return false;
  term.Send(keys::kEnter);
  return term.WaitForText(6, 33, " Node 1 Setup ", kDefaultTimeout, where) &&
         term.WaitForText(22, 27, "Drop file location & name ", kDefaultTimeout, where);
}

bool WaitForMainScreen(PtyHarness& term,
                       std::source_location where = std::source_location::current()) {
  return term.WaitForText(22, 28, kConfigurationHint, kDefaultTimeout, where) &&
         term.WaitForText(15, 24, kBanner, kDefaultTimeout, where);
}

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
  TempDir dir;
  PtyHarness term;
  if (!term.Start({.cwd = dir.path(), .env = Env(tc.term, utf8)})) return std::nullopt;
  if (!WaitForMainScreen(term)) return std::nullopt;
  seen.main = Take(term);
  if (!OpenSiteInfo(term)) return std::nullopt;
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
  term.Send(keys::kEscape);
  if (!WaitForMainScreen(term)) return std::nullopt;
  term.Send(keys::kLeft);
  if (!term.WaitForText(22, 28, "Exit and Save config file")) return std::nullopt;
  term.Send(keys::kEnter);
  if (!term.WaitForTextInRow(6, "Save configuration (Y/N)")) return std::nullopt;
  term.Send("n");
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
                         [](const ::testing::TestParamInfo<TermCase>& info) {
                           std::string name;
                           for (const char ch : info.param.term) {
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
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term));
  term.Send(keys::kLeft);
  ASSERT_TRUE(term.WaitForText(22, 28, "Exit and Save config file"));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForTextInRow(6, "Save configuration (Y/N)"));
  term.Send("n");
  // The program's farewell, then tmux ends with its only window.
  const std::optional<int> status = term.WaitForExit();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), std::string());
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustUnderTmux, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Utf8" : "CLocale");
                         });

// ---------------------------------------------------------------------------
// Too small a terminal.

bool NoticeShown(const PtyHarness& term) {
  return AllRows(term).find("80 x 25") != std::string::npos;
}

TEST(RobustResize, KeysTypedWhileTooSmallActAfterGrowingInOrder) {
  TempDir dir;
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path(), .rows = 20, .columns = 70}));
  ASSERT_TRUE(term.WaitUntil([&] { return NoticeShown(term); }, "the notice of the size needed"));
  // Right, Enter: the Node Setup screen, but only once it can be seen.
  term.Send(std::string(keys::kRight) + std::string(keys::kEnter));
  term.Pump(milliseconds(500));
  EXPECT_TRUE(NoticeShown(term));
  EXPECT_EQ(AllRows(term).find("Node"), std::string::npos) << AllRows(term);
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
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecord("Lantern Street", "Mira", "Osgun", "NO"));
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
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
  EXPECT_EQ(AllRows(term).find("Site Info"), std::string::npos);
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
  EXPECT_EQ(AllRows(term).find("Zed"), std::string::npos) << "typed keys acted while hidden";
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
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

// ---------------------------------------------------------------------------
// Signals.

constexpr std::size_t kNodeRecord = 294;

// Every record of "Node.cfg" is whole: never written (all NUL) or seven
// counted fields with lengths of 0 to 40.
void ExpectWholeNodeFile(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % kNodeRecord, 0u) << "Node.cfg has " << bytes.size() << " bytes";
  for (std::size_t r = 0; r + kNodeRecord <= bytes.size(); r += kNodeRecord) {
    const std::string record = bytes.substr(r, kNodeRecord);
    if (record == std::string(kNodeRecord, '\0')) continue;
    for (std::size_t f = 0; f < 7; ++f) {
      const std::string field = record.substr(f * 42, 42);
      if (field == std::string(42, '\0')) continue;
      const int length =
          static_cast<unsigned char>(field[0]) | (static_cast<unsigned char>(field[1]) << 8);
      EXPECT_LE(length, 40) << "record " << r / kNodeRecord + 1 << ", field " << f + 1;
    }
  }
}

class RobustSignals : public ::testing::TestWithParam<int> {};

TEST_P(RobustSignals, EndWithinASecondLeavingTheTerminalAndNodeFileWhole) {
  const int sig = GetParam();
  TempDir dir;
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send("\rc:\\bbs\\door.sys\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line"));
  const std::string record1 = Counted("C:\\BBS\\DOOR.SYS", 40);
  ASSERT_EQ(ReadFile(dir.File("Node.cfg")).value_or("").substr(0, 42), record1);

  // Many edits of many nodes typed at once; the signal comes while they are
  // being made and written.
  std::string burst;
  for (int node = 0; node < 40; ++node) burst += "\rdsz port 1 sx %1\r" + std::string("6");
  term.Send(burst);
  ASSERT_TRUE(term.WaitUntil(
      [&] { return ReadFile(dir.File("Node.cfg")).value_or("").size() >= 2 * kNodeRecord; },
      "node 2 written"));
  const auto sent = Clock::now();
  term.Signal(sig);
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
  std::cout << "signal " << sig << ": ended after " << took.count() << " ms\n";
  EXPECT_LT(took.count(), 3000);
  EXPECT_EQ(status, 128 + sig);
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
  EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
  EXPECT_EQ(term.ModesNow().c_oflag, term.ModesAtStart().c_oflag);
  EXPECT_NE(term.ModesNow().c_lflag & ECHO, 0u);
  EXPECT_NE(term.ModesNow().c_lflag & ICANON, 0u);
  EXPECT_TRUE(term.CursorVisible());
  const std::optional<std::string> node = ReadFile(dir.File("Node.cfg"));
  ASSERT_TRUE(node.has_value());
  ExpectWholeNodeFile(*node);
  EXPECT_EQ(node->substr(0, 42), record1);
  EXPECT_EQ(node->substr(42, 42), Counted("dsz port 1 sx %1", 40)) << "the first edit of the burst";
}

// A terminal that takes no more output (a stalled connection) must not keep
// the program from ending.
TEST_P(RobustSignals, EndWithinASecondWhileTheTerminalTakesNoOutput) {
  const int sig = GetParam();
  TempDir dir;
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  const pid_t pid = ChildNamed("dacfg");
  ASSERT_GT(pid, 0);
  // Every size change redraws the whole screen; nothing of it is read.
  for (int i = 0; i < 40; ++i) {
    term.Resize(i % 2 == 0 ? 26 : 25, 80);
    std::this_thread::sleep_for(milliseconds(15));
  }
  const auto sent = Clock::now();
  term.Signal(sig);
  bool gone = false;
  while (Clock::now() - sent < milliseconds(3000)) {
    if ((gone = ProcessGone(pid))) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
  std::cout << "signal " << sig
            << " with the output stalled: " << (gone ? "ended after " : "still running after ")
            << took.count() << " ms\n";
  EXPECT_TRUE(gone) << "the program did not end while its output was not read; it waits in "
                    << ReadFile("/proc/" + std::to_string(pid) + "/wchan").value_or("?")
                    << ", system call "
                    << ReadFile("/proc/" + std::to_string(pid) + "/syscall").value_or("?");
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  std::cout << "output read afterwards: " << term.RawOutput().size() << " bytes\n";
  EXPECT_EQ(status, 128 + sig);
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// The program under a job-control parent, as a shell runs it.
struct Job {
  TempDir dir;
  PtyHarness term;
  pid_t pid = 0;
  KillAtEnd guard;

  bool Start(std::source_location where = std::source_location::current()) {
    std::vector<std::string> env = Env("xterm-256color", true);
    env.push_back(std::string(kLaunchVariable) + "=" + DACFG_BINARY);
    env.push_back(std::string(kPidFileVariable) + "=" + dir.File("pid"));
    if (!term.Start({.argv = {ThisExecutable()}, .cwd = dir.path(), .env = env}, where)) {
      return false;
    }
    pid = WaitForPidFile(dir.File("pid"));
    guard.pid = pid;
    return pid > 0 && WaitForMainScreen(term, where);
  }
};

bool WaitForState(pid_t pid, bool stopped, milliseconds timeout = milliseconds(5000)) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if ((ProcessState(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST(RobustJobControl, StopHandsTheTerminalBackAndContinueRedraws) {
  Job job;
  ASSERT_TRUE(job.Start());
  EXPECT_FALSE(job.term.CursorVisible());
  ::kill(job.pid, SIGTSTP);
  ASSERT_TRUE(WaitForState(job.pid, true)) << "state " << ProcessState(job.pid);
  job.term.Pump(milliseconds(200));
  const termios now = job.term.ModesNow();
  EXPECT_EQ(now.c_lflag, job.term.ModesAtStart().c_lflag);
  EXPECT_EQ(now.c_iflag, job.term.ModesAtStart().c_iflag);
  EXPECT_EQ(now.c_oflag, job.term.ModesAtStart().c_oflag);
  EXPECT_TRUE(job.term.CursorVisible());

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
  EXPECT_EQ(job.term.ModesNow().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(job.term.RowText(1), Repeat("─", 80));
  job.term.Send(keys::kRight);
  EXPECT_TRUE(job.term.WaitForText(22, 35, "Setup Nodes"));
  ::kill(job.pid, SIGTERM);
  EXPECT_EQ(job.term.WaitForExit(), 128 + SIGTERM);
  EXPECT_NE(job.term.ModesNow().c_lflag & ECHO, 0u);
}

TEST(RobustJobControl, CtrlCAndCtrlZTypedAreKeys) {
  Job job;
  ASSERT_TRUE(job.Start());
  // On the main screen they do nothing.
  job.term.Send("\x03\x1a");
  job.term.Pump(milliseconds(500));
  EXPECT_NE(ProcessState(job.pid), 'T');
  EXPECT_FALSE(ProcessGone(job.pid));
  // In the editor they are typed: ♥ (3) and → (26).
  ASSERT_TRUE(OpenSiteInfo(job.term));
  job.term.Send(keys::kEnter);
  ASSERT_TRUE(job.term.WaitUntil([&] { return job.term.CellAt(7, 25).bg == 0; }, "editor open"));
  job.term.Send(
      "a\x03"
      "b\x1a"
      "c");
  EXPECT_TRUE(job.term.WaitForText(7, 25, "a♥b→c "));
  EXPECT_NE(ProcessState(job.pid), 'T');
  job.term.Send("\r");
  EXPECT_TRUE(job.term.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
}

// ---------------------------------------------------------------------------
// The terminal going away.

// A pseudo-terminal of its own whose master side a test can close.
class BarePty {
 public:
  ~BarePty() {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  void Drain() {
    char buffer[4096];
    while (master_ >= 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      raw_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) {
        Drain();
        continue;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads the output until pred() holds.
  bool WaitFor(const std::function<bool()>& pred, milliseconds timeout = kDefaultTimeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      Drain();
      if (pred()) return true;
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return false;
  }

  void CloseMaster() {
    ::close(master_);
    master_ = -1;
  }

  // The exit status of the direct child once it ended within timeout.
  std::optional<int> WaitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 200 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return std::nullopt;
  }

  pid_t pid() const { return pid_; }
  const std::string& raw() const { return raw_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string raw_;
};

// Runs the program directly as the session leader (it then also gets
// SIGHUP) or under a job-control parent (it then only sees its input end).
class RobustHangUp : public ::testing::TestWithParam<bool> {};

TEST_P(RobustHangUp, ClosingTheTerminalEndsTheProgramWithinASecond) {
  const bool under_parent = GetParam();
  TempDir dir;
  BarePty pty;
  std::vector<std::string> env = Env("xterm-256color", true);
  std::vector<std::string> args = {DACFG_BINARY};
  if (under_parent) {
    args = {ThisExecutable()};
    env.push_back(std::string(kLaunchVariable) + "=" + DACFG_BINARY);
    env.push_back(std::string(kPidFileVariable) + "=" + dir.File("pid"));
  }
  ASSERT_TRUE(pty.Start(args, env, dir.path()));
  KillAtEnd guard;
  const pid_t pid = under_parent ? WaitForPidFile(dir.File("pid")) : pty.pid();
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
  pty.WaitFor([] { return false; }, milliseconds(200));  // the program waits for a key

  const auto closed = Clock::now();
  pty.CloseMaster();
  bool gone = false;
  while (Clock::now() - closed < milliseconds(3000)) {
    if ((gone = ProcessGone(pid))) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - closed);
  std::cout << "hang-up " << (under_parent ? "under a parent" : "as session leader")
            << ": the program was gone after " << took.count() << " ms\n";
  EXPECT_TRUE(gone) << "still there after 3 s, state " << ProcessState(pid) << ", processor ticks "
                    << CpuTicks(pid);
  EXPECT_LT(took.count(), 2000);
  const std::optional<int> status = pty.WaitForExit(milliseconds(3000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGHUP);
  const std::optional<std::string> node = ReadFile(dir.File("Node.cfg"));
  ASSERT_TRUE(node.has_value());
  ExpectWholeNodeFile(*node);
  EXPECT_EQ(node->substr(0, 42), Counted("C:\\DOOR.SYS", 40));
}

INSTANTIATE_TEST_SUITE_P(Robust, RobustHangUp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UnderAParent" : "SessionLeader");
                         });

TEST(RobustHangUp, InputThatIsNoTerminalEndsAtOnceWithAMessage) {
  TempDir dir;
  PtyHarness term;
  const auto started = Clock::now();
  ASSERT_TRUE(term.Start({.cwd = dir.path(), .stdin_file = "/dev/null"}));
  const std::optional<int> status = term.WaitForExit(milliseconds(5000));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  std::cout << "with input from /dev/null the program ended after " << took.count() << " ms\n";
  EXPECT_LT(took.count(), 3000);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(term.RawOutput().find("terminal"), std::string::npos) << term.RawOutput();
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
}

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
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecord(kMoveAndC1, kClearAndTitle, kClipboard, "YES"));
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path(), .env = Env("xterm-256color", utf8)}));
  ASSERT_TRUE(WaitForMainScreen(term));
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
  TempDir dir;
  std::string node = Counted(kClipboard, 40) + Counted(kClearAndTitle, 40) +
                     Counted(kMoveAndC1, 40) + Counted("\x1bP1$q\x1b\\\x9c", 40);
  node += std::string(kNodeRecord - node.size(), '\0');
  WriteFile(dir.File("Node.cfg"), node);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path(), .env = Env("xterm-256color", utf8)}));
  ASSERT_TRUE(WaitForMainScreen(term));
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
  EXPECT_EQ(ReadFile(dir.File("Node.cfg")), node) << "showing a record changes nothing";
}

TEST_P(RobustHostileBytes, TypedControlBytesShowAsGlyphsOrRingTheBell) {
  const bool utf8 = GetParam();
  TempDir dir;
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path(), .env = Env("xterm-256color", utf8)}));
  ASSERT_TRUE(WaitForMainScreen(term));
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
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Utf8" : "CLocale");
                         });

}  // namespace
}  // namespace dacfg::e2e
