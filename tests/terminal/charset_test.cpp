// SPDX-License-Identifier: MIT
#include "terminal/charset.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/cp437.hpp"
#include "console/console.hpp"
#include "support/headless.hpp"
#include "support/writer_display.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/terminal_database.hpp"

namespace dacfg {
namespace {

// Checks how a character set is named, chosen and turned into the glyphs the terminal is sent, and
// how typed bytes are read with and without UTF-8. The choice takes the terminal's name, its acsc
// string and whether the locale is UTF-8. ApplyCharset then fills the tables of a TerminalCaps,
// which are indexed by a cell's code page 437 byte. The acsc strings come from the system's
// terminal database, so the results depend on its entries for names such as ansi and vt100.
TEST(Charset, NamesAreTheCommandLinesOwn) {
  for (const Charset c : {Charset::kUtf8, Charset::kCp437, Charset::kAscii}) {
    EXPECT_EQ(CharsetNamed(NameOf(c)), c);
  }
  EXPECT_EQ(NameOf(Charset::kUtf8), "utf-8");
  EXPECT_EQ(NameOf(Charset::kCp437), "cp437");
  EXPECT_EQ(NameOf(Charset::kAscii), "ascii");
  // Names match exactly: another case, a missing hyphen or a trailing blank is refused.
  for (const char* other : {"", "UTF-8", "utf8", "CP437", "437", "latin1", "ascii "}) {
    EXPECT_FALSE(CharsetNamed(other).has_value()) << other;
  }
}

// The acsc of a terminal the database describes; empty when it has none.
std::string AcscOf(const std::string& term) {
  // An unknown name gives a null entry and so an empty acsc, which leaves DefaultCharset only the
  // name and the locale to go by.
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
    // The locale decides only when neither name nor acsc points to a PC terminal: ansi stays cp437
    // in a UTF-8 locale, while xterm-256color changes from utf-8 to ascii without one.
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
  // acsc is a list of pairs, a VT100 letter and the byte that draws it: q\304 is byte 196, ─, and
  // x\263 is byte 179, │. Above, x gives a plain "|", and that one pair is enough for a no.
  EXPECT_TRUE(LineDrawingIsCp437("j\331k\277l\332m\300q\304x\263"));
}

TEST(Charset, Cp437SendsEveryCellAsItsByteAndNeverAControl) {
  TerminalCaps caps = XtermCaps();
  ApplyCharset(caps, Charset::kCp437);
  EXPECT_EQ(caps.glyphs[0], " ");
  for (int b = 1; b < 256; ++b) {
    const std::string& g = caps.glyphs[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size(), 1u) << b;
    // char may be signed, so without the cast a byte such as 0xf9 would compare as negative.
    const auto sent = static_cast<unsigned char>(g[0]);
    // These bytes have glyphs in code page 437, but a terminal acts on them as controls, so
    // another byte must stand in.
    if (b < 32 || b == 127) {
      EXPECT_TRUE(sent >= 32 && sent != 127 && sent != b) << "stand-in for " << b;
      EXPECT_FALSE(sent >= 128 && sent < 160) << "no C1 byte for " << b;
    } else {
      EXPECT_EQ(sent, b);
    }
    EXPECT_FALSE(caps.alternate[static_cast<std::size_t>(b)]);
  }
  EXPECT_EQ(caps.glyphs[16], ">");
  EXPECT_EQ(caps.glyphs[7], "\xf9");  // • as ∙
  EXPECT_EQ(caps.enter_alternate, "");
}

TEST(Charset, Utf8SendsTheUnicodeGlyphs) {
  TerminalCaps caps = XtermCaps();
  // Applying cp437 first leaves single bytes in the table, so the check shows that utf-8 replaces
  // every entry.
  ApplyCharset(caps, Charset::kCp437);
  ApplyCharset(caps, Charset::kUtf8);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(caps.glyphs[static_cast<std::size_t>(b)], kCp437Utf8[static_cast<std::size_t>(b)]);
  }
}

TEST(Charset, AsciiUsesTheTerminalsOwnShadingWhereItsSetHasIt) {
  // The PC-ANSI set: h is ░ (176), a is ▒ (177).
  TerminalCaps pc = XtermCaps();
  ApplyCharset(pc, Charset::kAscii, {AcscOf("ansi"), "\x1b[12m", "\x1b[10m"});
  // The byte equals the cell's own value, but it is drawn as ░ only between the enter and leave
  // sequences, hence the alternate flag.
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
    // A byte above 127 fails either way: as a negative value where char is signed, at the upper
    // bound where it is not.
    EXPECT_TRUE(g[0] >= 0x20 && g[0] < 0x7F) << b;
    EXPECT_FALSE(plain.alternate[static_cast<std::size_t>(b)]);
  }
  EXPECT_EQ(plain.glyphs[205], "-");
}

TEST(Charset, TypedBytesAbove127AreCp437CharactersOutsideUtf8) {
  KeyDecoder cp437(false);
  // Outside UTF-8 each byte is a key of its own, so c3 a9 gives two events; the UTF-8 decoder
  // below joins the same two bytes into é, 130.
  cp437.Feed("\x82\xc3\xa9", Duration::zero());
  EXPECT_EQ(cp437.Next(Duration::zero()), (KeyEvent{130, 0}));  // é
  EXPECT_EQ(cp437.Next(Duration::zero()), (KeyEvent{0xc3, 0}));
  EXPECT_EQ(cp437.Next(Duration::zero()), (KeyEvent{0xa9, 0}));
  KeyDecoder utf8(true);
  utf8.Feed("\xc3\xa9", Duration::zero());
  EXPECT_EQ(utf8.Next(Duration::zero()), (KeyEvent{130, 0}));
}

}  // namespace
}  // namespace dacfg
