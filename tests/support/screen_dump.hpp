// SPDX-License-Identifier: MIT
// Golden screens: the whole grid as text, one row of glyphs and one row of
// attributes per screen row, so that a test compares a screen against an
// inline raw string and a difference reads as a diff of two lines.
//
// The dump of a screen row, here row 6:
//
//   06 c|    ╔────── Site Info ──────╗     |
//      a|aaaabbbbbbbbbbbbbbbbbbbbbbbbbaaaaa|
//
// Glyphs are shown in UTF-8 (byte 0 as ␀, so that it differs from a blank);
// each attribute is a letter that a legend after the rows explains:
//
//   a: light grey on black
//   b: white on blue
//
// Letters are given in the order the attributes first appear, row by row.
//
// A screen that differs from another in a few rows is written as those rows
// alone, over the other as its base (ScreenIs with three arguments): the
// rows in the same form, in any order, and a legend for their letters; a
// letter that legend leaves out means what it means in the base. Every row
// given must differ from the base's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_io.hpp"

namespace dacfg::test {

std::string ScreenDump(const Grid& grid);

// Compares the dump of grid with `expected` (a leading line end is ignored,
// so the raw string may start on its own line). On a difference it names each
// row that differs, shows the expected and the actual line and marks the
// columns that differ.
::testing::AssertionResult ScreenIs(const Grid& grid, std::string_view expected);

// The golden screen `base` with the rows of `changed_rows` in place of its
// own (see above), whole, as ScreenDump gives it; or, in `error`, why the
// two cannot make one.
struct ComposedScreen {
  std::string screen;
  std::string error;
};
ComposedScreen ScreenWithRows(std::string_view base, std::string_view changed_rows);

// ScreenIs against ScreenWithRows(base, changed_rows).
::testing::AssertionResult ScreenIs(const Grid& grid, std::string_view base,
                                    std::string_view changed_rows);

// The golden screen of 25 rows of blanks in `attr`: what ClearScreen leaves,
// the base of a screen drawn on a cleared one.
std::string ClearedScreen(std::uint8_t attr);

}  // namespace dacfg::test
