#include "terminal/terminal_database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "base/cp437.hpp"

namespace dacfg {
namespace {

std::shared_ptr<TerminalDatabase> Entry(const char* term) {
  auto database = TerminalDatabase::Load(term, STDOUT_FILENO);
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
  std::string error;
  EXPECT_FALSE(dumb->OutputCaps(true, &error).has_value());
  EXPECT_EQ(error, "the terminal (TERM=dumb) cannot place the cursor");
}

TEST(TerminalDatabase, TakesTheEntrysSequences) {
  const auto xterm = Entry("xterm-256color");
  ASSERT_NE(xterm, nullptr);
  std::string error;
  const auto caps = xterm->OutputCaps(true, &error);
  ASSERT_TRUE(caps.has_value()) << error;
  EXPECT_EQ(caps->colours, 256);
  EXPECT_EQ(caps->move_to(0, 0), "\x1b[1;1H");
  EXPECT_EQ(caps->move_to(24, 79), "\x1b[25;80H");
  EXPECT_EQ(caps->forward(1), "\x1b[C");
  EXPECT_EQ(caps->forward(7), "\x1b[7C");
  EXPECT_EQ(caps->foreground[9], "\x1b[91m");
  EXPECT_EQ(caps->background[4], "\x1b[44m");
  EXPECT_TRUE(caps->pending_wrap);
  EXPECT_EQ(caps->glyphs[205], "═") << "UTF-8 glyphs";
  EXPECT_FALSE(caps->alternate[205]);
}

TEST(TerminalDatabase, EightColourTerminalWithoutUtf8UsesItsLineDrawingSet) {
  const auto vt100 = Entry("vt100");
  ASSERT_NE(vt100, nullptr);
  std::string error;
  const auto caps = vt100->OutputCaps(false, &error);
  ASSERT_TRUE(caps.has_value()) << error;
  EXPECT_EQ(caps->colours, 8);
  EXPECT_EQ(caps->enter_alternate, "\x0e");
  EXPECT_EQ(caps->leave_alternate, "\x0f");
  EXPECT_EQ(caps->enable_alternate, "\x1b(B\x1b)0");
  EXPECT_EQ(caps->glyphs[0xC4], "q");  // ─
  EXPECT_TRUE(caps->alternate[0xC4]);
  EXPECT_EQ(caps->glyphs[0xC9], "l");  // ╔ drawn as ┌
  EXPECT_EQ(caps->glyphs['A'], "A");
  EXPECT_FALSE(caps->alternate['A']);
  EXPECT_EQ(caps->glyphs[0x10], ">") << "no line-drawing glyph: an ASCII stand-in";
  EXPECT_FALSE(caps->alternate[0x10]);
  for (int b = 0; b < 256; ++b) {
    const std::string& g = caps->glyphs[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size(), 1u) << b;
    EXPECT_TRUE(g[0] >= 0x20 && g[0] < 0x7F) << "7-bit and never a control: byte " << b;
  }
}

TEST(TerminalDatabase, ListsTheEntrysKeySequences) {
  const auto vt100 = Entry("vt100");
  ASSERT_NE(vt100, nullptr);
  const std::vector<KeySequence> keys = vt100->KeySequences();
  const auto has = [&](const std::string& bytes, KeyEvent key) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const KeySequence& k) { return k.bytes == bytes && k.key == key; });
  };
  EXPECT_TRUE(has("\x1bOA", KeyEvent{0, 72}));  // Up
  EXPECT_TRUE(has("\x1bOP", KeyEvent{0, 59}));  // F1
  EXPECT_TRUE(has("\x1bOx", KeyEvent{0, 68}));  // F10
  for (const KeySequence& k : keys) EXPECT_FALSE(k.bytes.empty());
}

TEST(TerminalDatabase, TwoEntriesLoadedTogetherKeepTheirOwnSequences) {
  const auto xterm = Entry("xterm-256color");
  const auto linux_console = Entry("linux");
  ASSERT_NE(xterm, nullptr);
  ASSERT_NE(linux_console, nullptr);
  std::string error;
  const auto x = xterm->OutputCaps(true, &error);
  const auto l = linux_console->OutputCaps(true, &error);
  ASSERT_TRUE(x && l);
  EXPECT_EQ(x->hide_cursor, "\x1b[?25l");
  EXPECT_EQ(l->hide_cursor, "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(x->move_to(1, 2), "\x1b[2;3H");
  EXPECT_EQ(l->colours, 8);
}

}  // namespace
}  // namespace dacfg
