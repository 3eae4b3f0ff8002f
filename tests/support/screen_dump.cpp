// SPDX-License-Identifier: MIT
#include "support/screen_dump.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "base/cp437.hpp"
#include "console/pc_colours.hpp"

namespace dacfg::test {

namespace {

// Turns a grid into text and reads such text back, so that screens can be compared with golden
// ones. ScreenDump writes two lines for a row, its glyphs and its attribute letters, and ends with
// a legend; these letters are handed out in the order the attributes first appear. ScreenIs
// compares a dump with the expected text. For a screen given as a base and some changed rows,
// ScreenWithRows parses both with Read, lays the changed rows over the base and dumps the result
// again.
constexpr std::string_view kAttributeLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The names of the sixteen colours, in the order of their numbers.
constexpr std::string_view kColourNames[] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};
// AttributeName indexes this table with attr & 15, so it needs a name for each of the values 0 to
// 15.
static_assert(std::size(kColourNames) == colour::kWhite + 1);

std::string GlyphText(std::uint8_t glyph) {
  // Glyph 0 gets a visible symbol of its own, so that it cannot be taken for a space in a dump.
  // Read turns the symbol back into 0.
  if (glyph == 0) return "\xE2\x90\x80";  // ␀
  return std::string(kCp437Utf8[glyph]);
}

// "white on blue": the attribute's foreground (bits 0-3) and background
// (bits 4-6), and whether it blinks (bit 7).
std::string AttributeName(std::uint8_t attr) {
  // For example, 158 has 14 in its low four bits, 1 in the next three and bit 7 set, which gives
  // "yellow on blue, blinking".
  std::string name =
      std::string(kColourNames[attr & 15]) + " on " + std::string(kColourNames[(attr >> 4) & 7]);
  if ((attr & 128) != 0) name += ", blinking";
  return name;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline does not start another line: "a\n\nb\n" gives "a", "" and "b", and an empty
  // text gives no lines.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The code points of a UTF-8 line, each as its bytes.
std::vector<std::string> CodePoints(const std::string& line) {
  std::vector<std::string> points;
  for (std::size_t i = 0; i < line.size();) {
    // A glyph may take several bytes but fills one column, so cells and carets are counted in code
    // points. The loop relies on the decoded length being at least 1 to move on.
    const std::size_t length = DecodeUtf8(std::string_view(line).substr(i)).length;
    points.push_back(line.substr(i, length));
    i += length;
  }
  return points;
}

// A line of carets under the code points that differ.
std::string Marks(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = CodePoints(expected);
  const std::vector<std::string> a = CodePoints(actual);
  std::string marks;
  // Runs to the end of the longer line, so what one line has beyond the other is marked as
  // different.
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const bool same = i < e.size() && i < a.size() && e[i] == a[i];
    marks += same ? ' ' : '^';
  }
  return marks;
}

// A golden screen, or some rows of one, read back into cells.
struct ReadRows {
  std::map<int, std::vector<Cell>> rows;  // by row number, 1 to 25
  std::string error;                      // empty when the text was read whole
};

// The attribute a legend line names ("white on blue", "yellow on red,
// blinking").
std::optional<std::uint8_t> AttributeNamed(std::string_view name) {
  // Searching through AttributeName keeps reading and writing in step. All eight bits show in the
  // name, so no two attributes share one and the first match is the only one.
  for (int attr = 0; attr < 256; ++attr) {
    if (AttributeName(static_cast<std::uint8_t>(attr)) == name) {
      return static_cast<std::uint8_t>(attr);
    }
  }
  return std::nullopt;
}

// The text between "c|" or "a|" and the closing "|" of a row's line.
std::optional<std::string> Inside(const std::string& line, std::string_view start) {
  // The size check matters when one bar serves as both start and end: the line "   a|" passes the
  // first two tests, but the length computed below would wrap below zero.
  if (!line.starts_with(start) || !line.ends_with('|') || line.size() < start.size() + 1) {
    return std::nullopt;
  }
  return line.substr(start.size(), line.size() - start.size() - 1);
}

// Reads rows in the dump's form with their legend; a letter the legend
// lacks is looked up in `inherited`.
ReadRows Read(std::string_view text, const std::map<char, std::uint8_t>& inherited = {}) {
  ReadRows read;
  std::map<char, std::uint8_t> legend = inherited;
  // Rows are collected first and turned into cells later, because the legend that explains their
  // letters comes after them in a dump.
  std::vector<std::pair<int, std::string>> glyph_lines, attr_lines;
  const std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    // Tested before the row form, since digits are attribute letters too: "1: white on blue" is a
    // legend line. A row such as "01 c|" has no colon in second place.
    if (line.size() > 3 && line[1] == ':' && line[2] == ' ') {
      const std::optional<std::uint8_t> attr = AttributeNamed(std::string_view(line).substr(3));
      if (!attr) {
        read.error = "no colour is called \"" + line.substr(3) + "\"";
        return read;
      }
      legend[line[0]] = *attr;
      continue;
    }
    // Anything without a leading digit becomes row 0, which the range check below rejects.
    const int row = std::isdigit(static_cast<unsigned char>(line[0])) != 0 && line.size() > 2
                        ? std::atoi(line.substr(0, 2).c_str())
                        : 0;
    const std::optional<std::string> glyphs = Inside(line, line.substr(0, 2) + " c|");
    const std::optional<std::string> attrs =
        i + 1 < lines.size() ? Inside(lines[i + 1], "   a|") : std::nullopt;
    if (row < 1 || row > kRows || !glyphs || !attrs) {
      read.error = "not a row of a golden screen: \"" + line + "\"";
      return read;
    }
    glyph_lines.emplace_back(row, *glyphs);
    attr_lines.emplace_back(row, *attrs);
    // The attribute line was read together with its glyph line, so it is skipped.
    ++i;
  }
  for (std::size_t r = 0; r < glyph_lines.size(); ++r) {
    const int row = glyph_lines[r].first;
    const std::vector<std::string> glyphs = CodePoints(glyph_lines[r].second);
    const std::string& letters = attr_lines[r].second;
    if (glyphs.size() != static_cast<std::size_t>(kColumns) ||
        letters.size() != static_cast<std::size_t>(kColumns)) {
      read.error = "row " + std::to_string(row) + " is not 80 cells wide";
      return read;
    }
    std::vector<Cell> cells;
    for (int c = 0; c < kColumns; ++c) {
      const std::string& glyph = glyphs[static_cast<std::size_t>(c)];
      // The symbol for glyph 0 is matched first, because it stands for that byte only by the
      // dump's own convention.
      const std::optional<std::uint8_t> byte =
          glyph == GlyphText(0) ? std::optional<std::uint8_t>(0) : Cp437ByteOf(glyph);
      const auto attr = legend.find(letters[static_cast<std::size_t>(c)]);
      if (!byte || attr == legend.end()) {
        // When both the glyph and the letter are unknown, the glyph is the one reported.
        read.error = "row " + std::to_string(row) + ", column " + std::to_string(c + 1) +
                     (byte ? ": no colour for the letter " : ": no code page 437 glyph ") +
                     (byte ? std::string(1, letters[static_cast<std::size_t>(c)]) : glyph);
        return read;
      }
      cells.push_back(Cell{*byte, attr->second});
    }
    // emplace does not replace an existing row, so a repeated number is reported instead of one
    // row silently winning.
    if (!read.rows.emplace(row, std::move(cells)).second) {
      read.error = "row " + std::to_string(row) + " is given twice";
      return read;
    }
  }
  return read;
}

// The letters of a whole golden screen's legend.
std::map<char, std::uint8_t> LegendOf(std::string_view text) {
  std::map<char, std::uint8_t> legend;
  for (const std::string& line : Lines(text)) {
    if (line.size() > 3 && line[1] == ':' && line[2] == ' ') {
      // Unknown names are passed over here; ScreenWithRows has already had Read reject them in the
      // same text.
      if (const std::optional<std::uint8_t> attr = AttributeNamed(line.substr(3))) {
        legend[line[0]] = *attr;
      }
    }
  }
  return legend;
}

}  // namespace

std::string ScreenDump(const Grid& grid) {
  std::map<std::uint8_t, char> letters;
  // The map is sorted by attribute value, so this list is what keeps the legend in order of first
  // appearance.
  std::vector<std::uint8_t> order;
  std::ostringstream out;
  for (int r = 0; r < kRows; ++r) {
    std::string glyphs;
    std::string attrs;
    for (const Cell& cell : grid[static_cast<std::size_t>(r)]) {
      glyphs += GlyphText(cell.glyph);
      auto it = letters.find(cell.attr);
      if (it == letters.end()) {
        // There are 62 letters; from the 63rd attribute on, each is shown as '?'.
        const char letter =
            order.size() < kAttributeLetters.size() ? kAttributeLetters[order.size()] : '?';
        it = letters.emplace(cell.attr, letter).first;
        order.push_back(cell.attr);
      }
      attrs += it->second;
    }
    char number[4];
    std::snprintf(number, sizeof number, "%02d", r + 1);
    out << number << " c|" << glyphs << "|\n";
    out << "   a|" << attrs << "|\n";
  }
  for (const std::uint8_t attr : order) {
    out << letters[attr] << ": " << AttributeName(attr) << "\n";
  }
  return out.str();
}

::testing::AssertionResult ScreenIs(const Grid& grid, std::string_view expected) {
  // A raw string literal that opens with a line break can be passed as it is; only one leading
  // newline is dropped.
  if (!expected.empty() && expected.front() == '\n') expected.remove_prefix(1);
  const std::string actual = ScreenDump(grid);
  // The whole text counts, the final newline included. Lines ignores that newline, so a difference
  // there alone fails without any line being listed.
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  std::ostringstream diff;
  diff << "the screen differs from the golden screen (- expected, + actual):\n";
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : std::string();
    const std::string g = i < got.size() ? got[i] : std::string();
    if (w == g) continue;
    // Rows come in pairs of lines; the legend follows them.
    const std::size_t row = i / 2 + 1;
    // Indexes 48 and 49 give row 25; index 50 gives 26, which is past the last row and so belongs
    // to the legend.
    if (row <= static_cast<std::size_t>(kRows)) {
      diff << "row " << row << (i % 2 == 0 ? ", glyphs" : ", attributes") << ":\n";
    } else {
      diff << "legend:\n";
    }
    diff << "- " << w << "\n+ " << g << "\n  " << Marks(w, g) << "\n";
  }
  diff << "whole actual screen:\n" << actual;
  return ::testing::AssertionFailure() << diff.str();
}

ComposedScreen ScreenWithRows(std::string_view base, std::string_view changed_rows) {
  const ReadRows whole = Read(base);
  if (!whole.error.empty()) return {"", "the base screen: " + whole.error};
  // Read accepts only row numbers in range and none twice, so the right count means that no row is
  // missing.
  if (whole.rows.size() != static_cast<std::size_t>(kRows)) {
    return {"", "the base screen has " + std::to_string(whole.rows.size()) + " rows, not 25"};
  }
  // The base's letters are passed along, so changed rows need legend lines only for colours that
  // the base lacks.
  const ReadRows changed = Read(changed_rows, LegendOf(base));
  if (!changed.error.empty()) return {"", "the changed rows: " + changed.error};
  Grid composed{};
  for (const auto& [row, cells] : whole.rows) {
    std::copy(cells.begin(), cells.end(), composed[static_cast<std::size_t>(row - 1)].begin());
  }
  for (const auto& [row, cells] : changed.rows) {
    auto& composed_row = composed[static_cast<std::size_t>(row - 1)];
    // Refusing a row equal to the base keeps the list of changes honest: each row in it is a real
    // difference.
    if (std::equal(cells.begin(), cells.end(), composed_row.begin())) {
      return {"", "row " + std::to_string(row) +
                      " of the changed rows is the base's own: leave it out"};
    }
    std::copy(cells.begin(), cells.end(), composed_row.begin());
  }
  // Dumping the cells again hands out the letters afresh. A changed row can bring in a colour
  // earlier and shift the later letters, and the text must match what ScreenDump gives for the
  // same grid.
  return {ScreenDump(composed), ""};
}

::testing::AssertionResult ScreenIs(const Grid& grid, std::string_view base,
                                    std::string_view changed_rows) {
  const ComposedScreen expected = ScreenWithRows(base, changed_rows);
  if (!expected.error.empty()) return ::testing::AssertionFailure() << expected.error;
  return ScreenIs(grid, expected.screen);
}

std::string ClearedScreen(std::uint8_t attr) {
  Grid grid{};
  // Filled with spaces, because the zero glyphs of a fresh grid would appear as the symbol for
  // glyph 0.
  for (auto& row : grid) row.fill(Cell{' ', attr});
  return ScreenDump(grid);
}

}  // namespace dacfg::test
