// SPDX-License-Identifier: MIT
// The character set the screen goes out in, as TERM, the locale and
// --charset choose it: one run per row of the table in dacfg(1).
#include <gtest/gtest.h>
#include <vterm.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/ansi_bbs_screen.hpp"
#include "support/counted_text.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {
namespace {

constexpr const char* kUtf8Locale[] = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
constexpr const char* kCLocale[] = {"LANG=C", "LC_ALL=C"};

// Runs dacfg with TERM, a locale and arguments until its first frame is
// out; gives everything it wrote.
std::string FirstFrame(const std::string& term, bool utf8_locale,
                       const std::vector<std::string>& arguments) {
  StartedProgram pty;
  StartOptions options;
  options.argv = {DACFG_BINARY};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.env = {"TERM=" + term};
  for (const char* v : utf8_locale ? kUtf8Locale : kCLocale) options.env.emplace_back(v);
  if (!pty.Start(options)) return "";
  // The hint on row 22 is the last row of the first frame.
  pty.WaitUntil(
      [&] { return pty.RawOutput().find("Setup configuration file") != std::string::npos; },
      "the first frame");
  pty.Pump(milliseconds(100));
  return pty.RawOutput();
}

// The rows a terminal shows after the bytes, each glyph in UTF-8. cp437: the
// terminal takes the bytes as code page 437.
std::vector<std::string> Render(const std::string& bytes, bool cp437) {
  std::string utf8;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (cp437 && b >= 0x80) {
      utf8 += kCp437Utf8[b];
    } else {
      utf8 += c;
    }
  }
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, utf8.data(), utf8.size());
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string row;
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      const std::uint32_t ch = cell.chars[0];
      if (ch == 0 || ch == static_cast<std::uint32_t>(-1)) {
        row += ' ';
        continue;
      }
      // Back to UTF-8 (the code points here are all below U+10000).
      if (ch < 0x80) {
        row += static_cast<char>(ch);
      } else if (ch < 0x800) {
        row += static_cast<char>(0xC0 | (ch >> 6));
        row += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        row += static_cast<char>(0xE0 | (ch >> 12));
        row += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        row += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    rows.push_back(row);
  }
  vterm_free(vt);
  return rows;
}

// Which character set the output is in, by how it sends the shading of the
// main screen (░, byte 176).
std::string CharsetOf(const std::string& raw) {
  if (raw.find("░") != std::string::npos) return "utf-8";
  // PC-ANSI entries draw their line-drawing set after ESC [ 11 m (ansi) or
  // ESC [ 12 m (pcansi): ascii there sends bytes above 127 too.
  const bool line_drawing =
      raw.find("\x1b[11m") != std::string::npos || raw.find("\x1b[12m") != std::string::npos;
  if (raw.find('\xb0') != std::string::npos && !line_drawing) {
    return "cp437";
  }
  return "ascii";
}

struct Row {
  std::string term;
  bool utf8_locale;
  std::vector<std::string> arguments;
  std::string charset;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << "TERM=" << row.term << (row.utf8_locale ? " UTF-8" : " C");
  for (const std::string& a : row.arguments) *out << " " << a;
}

std::string NameOfRow(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char c : info.param.term)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  name += info.param.utf8_locale ? "_Utf8" : "_C";
  for (const std::string& a : info.param.arguments) {
    name += "_";
    for (const char c : a) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name + "_" + std::to_string(info.index);
}

class CharsetTable : public ::testing::TestWithParam<Row> {};

TEST_P(CharsetTable, TermLocaleAndOptionChooseTheCharset) {
  const Row& row = GetParam();
  const std::string raw = FirstFrame(row.term, row.utf8_locale, row.arguments);
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(CharsetOf(raw), row.charset);
  if (row.charset == "cp437") {
    // A terminal that takes the bytes as code page 437 shows the screen a
    // UTF-8 terminal shows (row 18, the animated notice, aside).
    static const std::vector<std::string> kUtf8 =
        Render(FirstFrame("xterm-256color", true, {}), false);
    const std::vector<std::string> shown = Render(raw, true);
    for (std::size_t r = 0; r < 25; ++r) {
      if (r + 1 == 18) continue;
      EXPECT_EQ(shown[r], kUtf8[r]) << "row " << r + 1;
    }
  }
  if (row.charset == "ascii" && row.term != "ansi") {
    for (const char c : raw) {
      ASSERT_LT(static_cast<std::uint8_t>(c), 0x80) << "7-bit output";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charset, CharsetTable,
    ::testing::Values(
        // Without the option: a code-page-437 terminal first, then the locale.
        Row{"ansi", true, {}, "cp437"}, Row{"ansi", false, {}, "cp437"},
        Row{"pcansi", true, {}, "cp437"}, Row{"cons25", false, {}, "cp437"},
        Row{"syncterm", true, {}, "cp437"}, Row{"syncterm", false, {}, "cp437"},
        Row{"ansi-bbs", true, {}, "cp437"}, Row{"xterm-256color", true, {}, "utf-8"},
        Row{"xterm-256color", false, {}, "ascii"}, Row{"linux", false, {}, "ascii"},
        Row{"no-such-terminal", true, {}, "utf-8"}, Row{"no-such-terminal", false, {}, "ascii"},
        // The option decides, whatever TERM and the locale are.
        Row{"xterm-256color", true, {"--charset=cp437"}, "cp437"},
        Row{"xterm-256color", false, {"--charset", "cp437"}, "cp437"},
        Row{"ansi", true, {"--charset=utf-8"}, "utf-8"},
        Row{"syncterm", false, {"--charset=utf-8"}, "utf-8"},
        Row{"xterm-256color", true, {"--charset=ascii"}, "ascii"},
        Row{"ansi", true, {"--charset=ascii"}, "ascii"}),
    NameOfRow);

// TERM syncterm or ansi-bbs where the terminal database has no entry: the
// output is the ANSI-BBS form a door speaks, as such a terminal takes it
// (code page 437, wrapping at once at the last column), so nothing outside
// that form arrives and the screen never scrolls; every row is the UTF-8
// terminal's (row 18, the animated notice, aside).
class BbsTermName : public ::testing::TestWithParam<const char*> {};

TEST_P(BbsTermName, WithoutAnEntryTheOutputIsAnsiBbs) {
  const std::string raw = FirstFrame(GetParam(), false, {});
  ASSERT_FALSE(raw.empty());
  test::AnsiBbsScreen screen(25, 80, /*wraps_at_once=*/true);
  screen.Feed(raw);
  EXPECT_TRUE(screen.Violations().empty()) << screen.Violations().front();
  EXPECT_EQ(screen.Scrolls(), 0) << "the screen scrolled";
  static const std::vector<std::string> kUtf8 =
      Render(FirstFrame("xterm-256color", true, {}), false);
  for (int r = 1; r <= 25; ++r) {
    if (r == 18) continue;
    EXPECT_EQ(screen.RowText(r), kUtf8[static_cast<std::size_t>(r - 1)]) << "row " << r;
  }
}

std::string BbsTermTestName(const ::testing::TestParamInfo<const char*>& param) {
  return param.param == std::string("syncterm") ? "syncterm" : "ansi_bbs";
}

INSTANTIATE_TEST_SUITE_P(Charset, BbsTermName, ::testing::Values("syncterm", "ansi-bbs"),
                         BbsTermTestName);

// ascii on a PC-ANSI terminal draws the shading with the terminal's own ░.
TEST(CharsetE2eTest, AsciiOnAPcAnsiTerminalUsesItsOwnShading) {
  const std::string raw = FirstFrame("ansi", true, {"--charset=ascii"});
  EXPECT_NE(raw.find("\x1b[11m"), std::string::npos) << "the line-drawing set";
  EXPECT_NE(raw.find("\xb0\xb0\xb0"), std::string::npos);
  EXPECT_EQ(raw.find('\xb1'), std::string::npos) << "not the medium shade ▒";
}

// Under cp437 a typed byte above 127 is that code page 437 character: 130 is
// é, shown as byte 130 and stored as 130. The screen is rendered from the
// program's bytes taken as code page 437 (the harness's terminal takes UTF-8).
TEST(CharsetE2eTest, ATypedCp437ByteIsShownAndStoredAsItself) {
  StartedProgram pty;
  ASSERT_TRUE(pty.Start({.env = {"TERM=ansi", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}}));
  const auto expect = [&](int row, std::string_view text) {
    return pty.WaitUntil(
        [&] {
          const std::string shown =
              Render(pty.RawOutput(), true)[static_cast<std::size_t>(row - 1)];
          return shown.find(text) != std::string::npos;
        },
        std::string(text));
  };
  ASSERT_TRUE(expect(22, "Setup configuration file"));
  pty.Send(keys::kEnter);
  ASSERT_TRUE(expect(22, "Enter SysOp's first name"));
  pty.Send(keys::kEnter);
  pty.Send("\x82t\x82");
  ASSERT_TRUE(expect(7, "ét"));
  pty.Send(keys::kEnter);
  ASSERT_TRUE(expect(22, "Enter SysOp's last name"));
  pty.Send(keys::kEscape);
  ASSERT_TRUE(expect(22, "Setup configuration file"));
  pty.Send(keys::kLeft);
  ASSERT_TRUE(expect(22, "Exit and Save config file"));
  pty.Send(keys::kEnter);
  ASSERT_TRUE(expect(6, "Save configuration (Y/N)"));
  pty.Send("Y");
  EXPECT_EQ(pty.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(pty.File("DA.CFG")), test::SiteRecordBytes("", "\x82t\x82", "", "YES"));
}

}  // namespace
}  // namespace dacfg::e2e
