// SPDX-License-Identifier: MIT
#include "platform/charset.hpp"

#include <gtest/gtest.h>

#include "base/cp437.hpp"
#include "platform/key_decoder.hpp"

namespace dacfg {
namespace {

// Names match exactly: a change of case, a dropped hyphen or a trailing space gives no value.
TEST(Charset, NamesAreTheCommandLinesOwn) {
  for (const Charset c : {Charset::kUtf8, Charset::kCp437, Charset::kAscii}) {
    EXPECT_EQ(CharsetNamed(NameOf(c)), c);
  }
  EXPECT_EQ(NameOf(Charset::kUtf8), "utf-8");
  EXPECT_EQ(NameOf(Charset::kCp437), "cp437");
  EXPECT_EQ(NameOf(Charset::kAscii), "ascii");
  for (const char* other : {"", "UTF-8", "utf8", "CP437", "437", "latin1", "ascii "}) {
    EXPECT_FALSE(CharsetNamed(other).has_value()) << other;
  }
}

TEST(Charset, Cp437SendsEveryCellAsItsByteAndNeverAControl) {
  TerminalCaps caps = XtermCaps();
  ApplyCharset(caps, Charset::kCp437);
  EXPECT_EQ(caps.glyphs[0], " ");
  for (int b = 1; b < 256; ++b) {
    const std::string& g = caps.glyphs[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size(), 1u) << b;
    // Plain char may be signed, so without this cast bytes from 128 up could compare as negative
    // numbers.
    const auto sent = static_cast<unsigned char>(g[0]);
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
  // Setting cp437 first proves that the UTF-8 call puts back every glyph the earlier call
  // replaced, rather than relying on the caps' starting state.
  ApplyCharset(caps, Charset::kCp437);
  ApplyCharset(caps, Charset::kUtf8);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(caps.glyphs[static_cast<std::size_t>(b)], kCp437Utf8[static_cast<std::size_t>(b)]);
  }
}

TEST(Charset, TypedBytesAbove127AreCp437CharactersOutsideUtf8) {
  // With false, each byte is a key by itself, so 0xc3 0xa9 gives two keys. With true, the pair is
  // one character, folded to its cp437 byte 130.
  KeyDecoder cp437(false);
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
