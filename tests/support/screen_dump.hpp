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
#pragma once

#include <gtest/gtest.h>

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

}  // namespace dacfg::test
