// SPDX-License-Identifier: MIT
#include "support/screen_dump.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "base/cp437.hpp"
#include "console/pc_colours.hpp"

namespace dacfg::test {

namespace {

constexpr std::string_view kAttributeLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The names of the sixteen colours, in the order of their numbers.
constexpr std::string_view kColourNames[] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};
static_assert(std::size(kColourNames) == colour::kWhite + 1);

std::string GlyphText(std::uint8_t glyph) {
  if (glyph == 0) return "\xE2\x90\x80";  // ␀
  return std::string(kCp437Utf8[glyph]);
}

// "white on blue": the attribute's foreground (bits 0-3) and background
// (bits 4-6), and whether it blinks (bit 7).
std::string AttributeName(std::uint8_t attr) {
  std::string name =
      std::string(kColourNames[attr & 15]) + " on " + std::string(kColourNames[(attr >> 4) & 7]);
  if ((attr & 128) != 0) name += ", blinking";
  return name;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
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
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const bool same = i < e.size() && i < a.size() && e[i] == a[i];
    marks += same ? ' ' : '^';
  }
  return marks;
}

}  // namespace

std::string ScreenDump(const Grid& grid) {
  std::map<std::uint8_t, char> letters;
  std::vector<std::uint8_t> order;
  std::ostringstream out;
  for (int r = 0; r < kRows; ++r) {
    std::string glyphs;
    std::string attrs;
    for (const Cell& cell : grid[static_cast<std::size_t>(r)]) {
      glyphs += GlyphText(cell.glyph);
      auto it = letters.find(cell.attr);
      if (it == letters.end()) {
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
  if (!expected.empty() && expected.front() == '\n') expected.remove_prefix(1);
  const std::string actual = ScreenDump(grid);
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

}  // namespace dacfg::test
