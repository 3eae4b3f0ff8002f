// SPDX-License-Identifier: MIT
#include "e2e/grid_on_screen.hpp"

#include <algorithm>
#include <sstream>

#include "base/cp437.hpp"

namespace dacfg::e2e {

namespace {

// Compares what the emulated terminal shows with a grid the program drew headless, cell by cell.
// ShownCell turns each grid cell into the terminal's terms, and ShowsGrid counts the mismatches
// and describes the first ten. A cell inside a foreground_varies span, whose ends both count, may
// have another foreground but must match in everything else. WaitForGrid repeats that comparison
// until it holds or the wait gives up.
bool ForegroundVaries(const GridCompare& compare, int row, int column) {
  return std::any_of(
      compare.foreground_varies.begin(), compare.foreground_varies.end(),
      [&](const Span& s) { return s.row == row && column >= s.first && column <= s.last; });
}

std::string Describe(const Cell& c) {
  std::ostringstream out;
  out << "\"" << c.glyph << "\" fg " << c.fg << " bg " << c.bg << (c.bold ? " bold" : "")
      << (c.blink ? " blink" : "") << (c.reverse ? " reverse" : "");
  return out.str();
}

}  // namespace

// The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
// in bit 7: 0x9E gives foreground 14, background 1, blinking. Bold and reverse keep the defaults
// of Cell, and ShowsGrid compares those too.
Cell ShownCell(const dacfg::Cell& cell) {
  Cell shown;
  shown.glyph = std::string(kCp437Utf8[cell.glyph]);
  shown.fg = cell.attr & 0x0F;
  shown.bg = (cell.attr >> 4) & 0x07;
  shown.blink = (cell.attr & 0x80) != 0;
  return shown;
}

::testing::AssertionResult ShowsGrid(const PtyHarness& term, const Grid& grid,
                                     const GridCompare& compare) {
  std::vector<int> rows = compare.rows;
  if (rows.empty()) {
    for (int row = 1; row <= kRows; ++row) rows.push_back(row);
  }
  std::ostringstream differences;
  int count = 0;
  for (const int row : rows) {
    for (int column = 1; column <= kColumns; ++column) {
      // Terminal rows and columns count from 1, the grid's from 0.
      const Cell expected = ShownCell(grid[row - 1][column - 1]);
      const Cell seen = term.CellAt(row, column);
      const bool fg_varies = ForegroundVaries(compare, row, column);
      const bool same = seen.glyph == expected.glyph && seen.bg == expected.bg &&
                        (fg_varies || seen.fg == expected.fg) && seen.bold == expected.bold &&
                        seen.blink == expected.blink && seen.reverse == expected.reverse;
      if (same) continue;
      // Counting goes on past ten, so the message gives the true total while listing only ten
      // cells.
      if (++count <= 10) {
        differences << "\n  row " << row << ", column " << column << ": expected "
                    << Describe(expected) << (fg_varies ? " (any fg)" : "") << ", seen "
                    << Describe(seen);
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << count << " cells differ from the grid:" << differences.str()
         << (count > 10 ? "\n  ..." : "");
}

bool WaitForGrid(PtyHarness& term, const Grid& grid, const GridCompare& compare,
                 milliseconds timeout, std::source_location where) {
  if (term.WaitUntil([&] { return static_cast<bool>(ShowsGrid(term, grid, compare)); },
                     "the screen of the headless grid", timeout, where)) {
    return true;
  }
  // The wait kept only a yes or no, so the comparison runs once more to get the differences.
  ADD_FAILURE_AT(where.file_name(), where.line()) << ShowsGrid(term, grid, compare).message();
  return false;
}

}  // namespace dacfg::e2e
