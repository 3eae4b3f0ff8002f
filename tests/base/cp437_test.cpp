// SPDX-License-Identifier: MIT
// Code page 437 as JSON text and back: every byte survives.
#include "base/cp437.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace dacfg {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughJson) {
  Text all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string json = "\"";
  AppendJsonText(json, all);
  json += "\"";
  EXPECT_NE(json.find("\\u0000\\u0001"), std::string::npos);
  EXPECT_NE(json.find("\\u001f !\\\"#"), std::string::npos);
  EXPECT_NE(json.find("[\\\\]"), std::string::npos);
  EXPECT_NE(json.find("~\\u007f\xC3\x87"), std::string::npos);  // 127, then 128 as Ç
  for (const char c : json) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << "a raw control in the JSON";
  }
  const std::string decoded = nlohmann::json::parse(json).get<std::string>();
  EXPECT_EQ(Cp437FromUtf8(decoded), all);
}

TEST(Cp437, CharactersAndTheirBytes) {
  struct Case {
    const char* utf8;
    std::optional<Text> bytes;
  };
  const Case cases[] = {
      {"C:\\DOOR.SYS", "C:\\DOOR.SYS"},
      {"\xE2\x98\xBA\xE2\x86\x90", "\x01\x1b"},  // ☺ and ← are bytes 1 and 27 too
      {" ", " "},                                // a blank, not NUL
      {"\xC2\xA0", "\xFF"},                      // no-break space
      {"\xE2\x95\x94\xCE\xB1", "\xC9\xE0"},      // ╔ α
      {"\xE2\x82\xAC", std::nullopt},            // €
      {"\xC2\x85", std::nullopt},                // a C1 control
      {"\xC0\x80", std::nullopt},                // overlong
      {"\xED\xA0\x80", std::nullopt},            // a surrogate
      {"\xE2\x95", std::nullopt},                // cut short
      {"\xF0\x9F\x98\x80", std::nullopt},        // beyond the BMP
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437FromUtf8(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(Cp437Problem("a\xE2\x82\xAC"), "U+20AC");
  EXPECT_EQ(Cp437Problem("\xC2\x9B"), "U+009B") << "named by number, never written raw";
  EXPECT_EQ(Cp437Problem("ab\xE2\x95"), "bytes that are not UTF-8");
  EXPECT_EQ(Cp437Problem("a\xE2\x95\x90"), "") << "taken: nothing to name";
}

TEST(Cp437, GlyphsShowEveryByteAsThePcDoes) {
  std::string out;
  AppendGlyphs(out, Text("\x1b[2J\0\x7f", 6));
  EXPECT_EQ(out, "\xE2\x86\x90[2J \xE2\x8C\x82");
}

// The one reverse map serves the source's texts, the keyboard and the tool:
// every byte's glyph leads back to that byte (byte 0's blank to 32).
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    const std::string_view glyph = kCp437Utf8[static_cast<std::size_t>(b)];
    EXPECT_EQ(Cp437ByteOf(glyph), b) << glyph;
    EXPECT_EQ(FromUtf8(glyph), std::string(1, static_cast<char>(b))) << glyph;
    const Text one(1, static_cast<char>(b));
    if (b >= 32 && b != 127) {
      EXPECT_EQ(Cp437FromUtf8(glyph), one) << glyph;
    }
  }
  EXPECT_EQ(Cp437ByteOf(" "), 32);
  EXPECT_EQ(Cp437ByteOf("ab"), std::nullopt) << "one character only";
  EXPECT_EQ(Cp437ByteOf(""), std::nullopt);
  EXPECT_EQ(FromUtf8("a\xE2\x82\xAC\x80"
                     "b"),
            "a??b");
}

}  // namespace
}  // namespace dacfg
