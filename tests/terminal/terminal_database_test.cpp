// SPDX-License-Identifier: MIT
#include "terminal/terminal_database.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/cp437.hpp"
#include "console/console.hpp"
#include "platform/platform_error.hpp"
#include "support/headless.hpp"
#include "support/pty_line.hpp"
#include "support/scratch_files.hpp"
#include "support/writer_display.hpp"

namespace dacfg {
namespace {

// Checks what a terminal's database entry becomes: output sequences, glyphs and key sequences, or
// a refusal. Load finds the entry by name and returns null for an unknown one; OutputCaps then
// builds the capabilities for a character set. The descriptor given to Load matters for padding,
// because the line's speed and the terminal's flow control decide which delays are sent. Entry
// records a failure on null but still returns, so its callers assert the pointer before they use
// it. The expected sequences are those of the system's installed entries.
std::shared_ptr<TerminalDatabase> Entry(const char* term, int fd = STDOUT_FILENO) {
  auto database = TerminalDatabase::Load(term, fd);
  EXPECT_NE(database, nullptr) << term << " is in the terminal database";
  return database;
}

TEST(TerminalDatabase, KnowsNoEntryForAnUnknownName) {
  EXPECT_EQ(TerminalDatabase::Load("no-such-terminal-here", STDOUT_FILENO), nullptr);
  EXPECT_EQ(TerminalDatabase::Load("", STDOUT_FILENO), nullptr);
}

TEST(TerminalDatabase, RefusesATerminalThatCannotPlaceTheCursor) {
  const auto dumb = Entry("dumb");
  ASSERT_NE(dumb, nullptr);
  try {
    // Loading dumb succeeds; the refusal comes only when its output sequences are asked for.
    dumb->OutputCaps(Charset::kUtf8);
    ADD_FAILURE() << "dumb taken";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "the terminal (TERM=dumb) cannot place the cursor");
  }
}

TEST(TerminalDatabase, TakesTheEntrysSequences) {
  const auto xterm = Entry("xterm-256color");
  ASSERT_NE(xterm, nullptr);
  const auto caps = xterm->OutputCaps(Charset::kUtf8);
  EXPECT_EQ(caps.colours, 256);
  // move_to counts from 0 and the sequence from 1, so (24, 79) becomes 25;80.
  EXPECT_EQ(caps.move_to(0, 0), "\x1b[1;1H");
  EXPECT_EQ(caps.move_to(24, 79), "\x1b[25;80H");
  // A single step uses the short form without a count.
  EXPECT_EQ(caps.forward(1), "\x1b[C");
  EXPECT_EQ(caps.forward(7), "\x1b[7C");
  // The tables are indexed by the terminal's colour numbers: 9 is the second bright colour, 90 +
  // 1, and background 4 is 40 + 4.
  EXPECT_EQ(caps.foreground[9], "\x1b[91m");
  EXPECT_EQ(caps.background[4], "\x1b[44m");
  EXPECT_TRUE(caps.pending_wrap);
  EXPECT_EQ(caps.glyphs[205], "═") << "UTF-8 glyphs";
  EXPECT_FALSE(caps.alternate[205]);
}

TEST(TerminalDatabase, EightColourTerminalWithoutUtf8UsesItsLineDrawingSet) {
  const auto vt100 = Entry("vt100");
  ASSERT_NE(vt100, nullptr);
  const auto caps = vt100->OutputCaps(Charset::kAscii);
  EXPECT_EQ(caps.colours, 8);
  EXPECT_EQ(caps.enter_alternate, "\x0e");
  EXPECT_EQ(caps.leave_alternate, "\x0f");
  // This loads ASCII as the first set and line drawing as the second. Without it, the \x0e and
  // \x0f above would have no line-drawing set to switch to.
  EXPECT_EQ(caps.enable_alternate, "\x1b(B\x1b)0");
  EXPECT_EQ(caps.glyphs[0xC4], "q");  // ─
  EXPECT_TRUE(caps.alternate[0xC4]);
  // The VT100 set has no double lines, so they fall back to the single ones.
  EXPECT_EQ(caps.glyphs[0xC9], "l");  // ╔ drawn as ┌
  EXPECT_EQ(caps.glyphs['A'], "A");
  EXPECT_FALSE(caps.alternate['A']);
  EXPECT_EQ(caps.glyphs[0x10], ">") << "no line-drawing glyph: an ASCII stand-in";
  EXPECT_FALSE(caps.alternate[0x10]);
  for (int b = 0; b < 256; ++b) {
    const std::string& g = caps.glyphs[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size(), 1u) << b;
    EXPECT_TRUE(g[0] >= 0x20 && g[0] < 0x7F) << "7-bit and never a control: byte " << b;
  }
}

TEST(TerminalDatabase, AnEntryThatWrapsAtOnceNeverHasItsBottomRightCellPrinted) {
  // ansi has automatic margins and no xenl: a glyph in the bottom-right cell
  // would scroll the screen.
  const auto ansi = Entry("ansi");
  ASSERT_NE(ansi, nullptr);
  const auto caps = ansi->OutputCaps(Charset::kCp437);
  EXPECT_FALSE(caps.pending_wrap);
  EXPECT_EQ(caps.erase_line, "\x1b[K");
  ScreenWriter writer(caps);
  Grid grid{};
  // The first update draws the whole screen, so the next one returns only what the changed cell
  // needs.
  writer.Update(grid);
  grid[24][79] = Cell{'Z', AttributeOf(14, 1)};
  const std::string out = writer.Update(grid);
  EXPECT_EQ(out.find('Z'), std::string::npos) << "printed: " << out;
  // Erasing to the end of the line does not move the cursor, so it can update the corner without a
  // scroll, at the price of the Z.
  EXPECT_EQ(out.substr(out.size() - 3), "\x1b[K");
}

TEST(TerminalDatabase, ListsTheEntrysKeySequences) {
  const auto vt100 = Entry("vt100");
  ASSERT_NE(vt100, nullptr);
  const std::vector<KeySequence> keys = vt100->KeySequences();
  // Bytes and key must both match. Keys without a character have 0 first and the PC scan code
  // second, 59 for F1 up to 68 for F10.
  const auto has = [&](const std::string& bytes, KeyEvent key) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const KeySequence& k) { return k.bytes == bytes && k.key == key; });
  };
  EXPECT_TRUE(has("\x1bOA", KeyEvent{0, 72}));  // Up
  EXPECT_TRUE(has("\x1bOP", KeyEvent{0, 59}));  // F1
  EXPECT_TRUE(has("\x1bOx", KeyEvent{0, 68}));  // F10
  // An empty sequence would match before any byte was typed, so keys the entry lacks must not be
  // listed.
  for (const KeySequence& k : keys) EXPECT_FALSE(k.bytes.empty());
}

TEST(TerminalDatabase, TwoEntriesLoadedTogetherKeepTheirOwnSequences) {
  const auto xterm = Entry("xterm-256color");
  const auto linux_console = Entry("linux");
  ASSERT_NE(xterm, nullptr);
  ASSERT_NE(linux_console, nullptr);
  // Both entries are loaded before either is asked. The terminal library keeps one current
  // terminal for the process, so xterm's answers must not come from linux, loaded last.
  const auto x = xterm->OutputCaps(Charset::kUtf8);
  const auto l = linux_console->OutputCaps(Charset::kUtf8);
  EXPECT_EQ(x.hide_cursor, "\x1b[?25l");
  EXPECT_EQ(l.hide_cursor, "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(x.move_to(1, 2), "\x1b[2;3H");
  EXPECT_EQ(l.colours, 8);
}

TEST(TerminalDatabase, DropDelaysKeepsOnlyTheMandatoryOnes) {
  const struct {
    const char* cap;
    const char* sent;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2.5*>\x1b[K", "\x1b[K"},
      {"\x1b[m$<2/>", "\x1b[m$<2/>"},  // mandatory: the terminal library pads it
      {"a$<x>b", "a$<x>b"},            // not a delay
      {"a$<3", "a$<3"},                // not closed
      {"$<>", "$<>"},
      {"", ""},
  };
  // A delay is $<, a number that may have a decimal part and a *, then >. A / makes it mandatory,
  // and anything else in that place is ordinary text that must pass unchanged.
  for (const auto& c : cases) EXPECT_EQ(DropDelays(c.cap), c.sent) << c.cap;
}

TEST(TerminalDatabase, FlowControlledTerminalGetsNoPadding) {
  // vt100 has xon_xoff and asks for delays in most of its strings.
  const test::PtyLine line;
  const auto vt100 = Entry("vt100", line.fd());
  ASSERT_NE(vt100, nullptr);
  const auto caps = vt100->OutputCaps(Charset::kUtf8);
  EXPECT_EQ(caps.clear, "\x1b[H\x1b[J");
  // The reset ends in \x0f, so it leaves the line-drawing set as well as clearing the attributes.
  EXPECT_EQ(caps.sgr0, "\x1b[m\x0f");
  EXPECT_EQ(caps.bold, "\x1b[1m");
  EXPECT_EQ(caps.move_to(4, 9), "\x1b[5;10H");
  EXPECT_EQ(caps.forward(1), "\x1b[C");
}

// A terminal without flow control keeps its delays, as pad bytes at the
// line's speed: 50 ms at 9600 baud are 53 NULs, as the terminal library
// counts them (9 bits a byte).
TEST(TerminalDatabase, TerminalWithoutFlowControlKeepsItsDelays) {
  test::TempDirectory dir;
  const std::string source = dir.path() + "/pad.src";
  // The temporary stream is closed at the end of this statement, so tic reads a complete file. The
  // entry does not name xon, which is what keeps its delays.
  std::ofstream(source) << "padtest|delays without flow control,\n"
                           "\tcols#80, lines#25,\n"
                           "\tclear=\\E[H\\E[J$<50>, cup=\\E[%i%p1%d;%p2%dH$<5>,\n";
  const std::string tic = "tic -o " + dir.path() + " " + source + " 2>&1";
  ASSERT_EQ(std::system(tic.c_str()), 0);
  const test::PtyLine line(B9600);
  const char* old_terminfo = std::getenv("TERMINFO");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old_terminfo != nullptr ? old_terminfo : "";
  setenv("TERMINFO", dir.path().c_str(), 1);
  const auto entry = TerminalDatabase::Load("padtest", line.fd());
  // The variable is put back before the assertion, which would otherwise return early and leave
  // later tests with this directory. A variable that was unset is removed again, not set to an
  // empty value.
  if (old_terminfo != nullptr) {
    setenv("TERMINFO", saved.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  ASSERT_NE(entry, nullptr);
  const auto caps = entry->OutputCaps(Charset::kUtf8);
  // 50 ms at 9600 baud are 50 * 9600 / 9000 = 53.3, cut to 53; the 5 ms of cup give 5.3, cut to 5.
  EXPECT_EQ(caps.clear, "\x1b[H\x1b[J" + std::string(53, '\0'));
  EXPECT_EQ(caps.move_to(0, 0), "\x1b[1;1H" + std::string(5, '\0'));
}

}  // namespace
}  // namespace dacfg
