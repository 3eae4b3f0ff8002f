// SPDX-License-Identifier: MIT
// The animated wait for a key: a bright window of three characters runs back
// and forth along a one-line text until a key arrives; gives that key's text.
#pragma once

#include <chrono>

#include "console/console.hpp"

namespace dacfg {

// One pause of the animation; a step takes three.
inline constexpr Duration kDelayUnit = std::chrono::milliseconds(10);

struct KeyPromptArgs {
  Text text;  // at least 2 characters
  int base_colour;
  int highlight_colour;
  int tail_colour;
  int background_colour;
  int row;                   // 1..23
  int column;                // column + length of text <= 80
  bool clear_first = false;  // clear the screen before the first frame
};

Text KeyPrompt(Console& console, const KeyPromptArgs& args);

}  // namespace dacfg
