// SPDX-License-Identifier: MIT
// One line of text edited in place: a black bar of max_length cells at
// (row, column), keys appended at the end, Backspace removes the last byte,
// Enter ends the edit and gives the text.
#pragma once

#include "console/console.hpp"

namespace dacfg {

Text LineEditor(Console& console, const Text& initial, int row, int column, int colour,
                int max_length);

}  // namespace dacfg
