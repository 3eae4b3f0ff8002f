// SPDX-License-Identifier: MIT
// The program's own grid as the emulated terminal should show it: a test
// runs a screen headless (support/headless.hpp) and checks that the real
// program on the pty shows the same cells, instead of restating the screen.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <vector>

#include "console/console_io.hpp"
#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {

// How a 16-colour UTF-8 terminal shows a grid cell: the glyph of its code
// page 437 byte, the attribute's foreground and background, and its blink.
Cell ShownCell(const dacfg::Cell& cell);

// Columns first to last of a row.
struct Span {
  int row;
  int first;
  int last;
};

struct GridCompare {
  // The rows to compare; every row when empty.
  std::vector<int> rows{};
  // Cells whose foreground is not compared (an animated text's colours
  // move); their glyphs and backgrounds are.
  std::vector<Span> foreground_varies{};
};

// Whether the terminal shows the grid in the rows compared. A difference
// names the first cells that differ, with what was expected and seen.
::testing::AssertionResult ShowsGrid(const PtyHarness& term, const Grid& grid,
                                     const GridCompare& compare = {});

// Waits until the terminal shows the grid; a failure names the differences.
bool WaitForGrid(PtyHarness& term, const Grid& grid, const GridCompare& compare = {},
                 milliseconds timeout = kDefaultTimeout,
                 std::source_location where = std::source_location::current());

}  // namespace dacfg::e2e
