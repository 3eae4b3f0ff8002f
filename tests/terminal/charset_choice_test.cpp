// SPDX-License-Identifier: MIT
// The terminal's character set: the choice from TERM, its database entry and
// the locale, and the entry's line-drawing set under ascii.
#include "terminal/charset_choice.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/screen_writer.hpp"
#include "terminal/terminal_database.hpp"

namespace dacfg {
namespace {

// The acsc of a terminal the database describes; empty when it has none.
std::string AcscOf(const std::string& term) {
  const auto entry = TerminalDatabase::Load(term, STDOUT_FILENO);
  return entry ? entry->Raw("acsc") : std::string();
}

TEST(Charset, TheDefaultFollowsTheTerminalThenTheLocale) {
  const struct {
    const char* term;
    bool utf8_locale;
    Charset expected;
  } cases[] = {
      {"ansi", true, Charset::kCp437},  // acsc made of code page 437 bytes
      {"ansi", false, Charset::kCp437},
      {"pcansi", true, Charset::kCp437},
      {"cons25", false, Charset::kCp437},
      {"syncterm", true, Charset::kCp437},  // not in the database
      {"ansi-bbs", false, Charset::kCp437},
      {"xterm-256color", true, Charset::kUtf8},
      {"xterm-256color", false, Charset::kAscii},
      {"vt100", false, Charset::kAscii},
      {"linux", true, Charset::kUtf8},
      {"linux", false, Charset::kAscii},
      {"no-such-terminal", true, Charset::kUtf8},
      {"no-such-terminal", false, Charset::kAscii},
      {"", false, Charset::kAscii},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultCharset(c.term, AcscOf(c.term), c.utf8_locale), c.expected)
        << c.term << (c.utf8_locale ? " UTF-8" : " C");
  }
}

TEST(Charset, LineDrawingIsCp437OnlyWhenTheLinesAreItsBytes) {
  EXPECT_TRUE(LineDrawingIsCp437(AcscOf("ansi")));
  EXPECT_FALSE(LineDrawingIsCp437(AcscOf("vt100")));
  EXPECT_FALSE(LineDrawingIsCp437(""));
  // One line of the set elsewhere is not code page 437.
  EXPECT_FALSE(LineDrawingIsCp437("j\331k\277l\332m\300q\304x|"));
  EXPECT_TRUE(LineDrawingIsCp437("j\331k\277l\332m\300q\304x\263"));
}

TEST(Charset, AsciiUsesTheTerminalsOwnShadingWhereItsSetHasIt) {
  // The PC-ANSI set: h is ░ (176), a is ▒ (177).
  TerminalCaps pc = XtermCaps();
  ApplyCharset(pc, Charset::kAscii, {AcscOf("ansi"), "\x1b[12m", "\x1b[10m"});
  EXPECT_EQ(pc.glyphs[176], "\xb0");
  EXPECT_TRUE(pc.alternate[176]);
  EXPECT_EQ(pc.glyphs[177], "\xb1");
  EXPECT_EQ(pc.glyphs[196], "\xc4");  // ─
  EXPECT_EQ(pc.enter_alternate, "\x1b[12m");
  // vt100 has no h: ░ is its checkerboard, a.
  TerminalCaps vt = XtermCaps();
  ApplyCharset(vt, Charset::kAscii, {AcscOf("vt100"), "\x0e", "\x0f"});
  EXPECT_EQ(vt.glyphs[176], "a");
  EXPECT_EQ(vt.glyphs[205], "q");  // ═ as ─
  // No line-drawing set: ASCII stand-ins, 7-bit, never a control.
  TerminalCaps plain = XtermCaps();
  ApplyCharset(plain, Charset::kAscii);
  for (int b = 0; b < 256; ++b) {
    const std::string& g = plain.glyphs[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g[0] >= 0x20 && g[0] < 0x7F) << b;
    EXPECT_FALSE(plain.alternate[static_cast<std::size_t>(b)]);
  }
  EXPECT_EQ(plain.glyphs[205], "-");
}

}  // namespace
}  // namespace dacfg
