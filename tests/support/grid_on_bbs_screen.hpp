// SPDX-License-Identifier: MIT
// The program's grid against a BBS terminal (support/ansi_bbs_screen.hpp):
// what the door's output should have left there, cell for cell.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console_io.hpp"
#include "support/ansi_bbs_screen.hpp"

namespace dacfg::test {

// The cell a BBS terminal should show for a grid cell.
inline AnsiBbsScreen::Cell ExpectedOnBbs(const Cell& cell) {
  static constexpr int kBlank = ' ';
  const std::uint8_t g = cell.glyph;
  return {static_cast<std::uint8_t>(g == 0 ? kBlank : g), cell.attr & 15, (cell.attr >> 4) & 7,
          (cell.attr & 128) != 0};
}

// Every cell of the terminal against the grid (the bottom-right one is a
// blank in its colours), no sequence outside ANSI-BBS and no scroll. A
// failure names the first cells that differ and `when`.
inline void ExpectShows(const AnsiBbsScreen& screen, const Grid& grid, const std::string& when) {
  int wrong = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      auto want =
          ExpectedOnBbs(grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]);
      if (r == kRows && c == kColumns) want.glyph = ' ';
      if (!(screen.At(r, c) == want) && ++wrong <= 5) {
        ADD_FAILURE() << when << ": row " << r << ", column " << c << " shows "
                      << int{screen.At(r, c).glyph} << " in " << screen.At(r, c).fg << " on "
                      << screen.At(r, c).bg << ", not " << int{want.glyph} << " in " << want.fg
                      << " on " << want.bg;
      }
    }
  }
  EXPECT_TRUE(screen.Violations().empty()) << when << ": " << screen.Violations().front();
  EXPECT_EQ(screen.Scrolls(), 0) << when;
}

}  // namespace dacfg::test
