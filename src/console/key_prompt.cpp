// SPDX-License-Identifier: MIT
#include "console/key_prompt.hpp"

namespace dacfg {

// The window of three characters starts at position p (1-based) of the text
// and moves one position per step. At either end it turns without moving, so
// the end window is shown twice: positions 1, 2, ..., n-1, n-1, ..., 1, 1, 2...
// Each step lights the window (one DelayUnit), dims its trailing character
// (two DelayUnits), restores the base colour, then looks at the key polled
// in the step before and polls once more.
Text KeyPrompt(Console& console, const KeyPromptArgs& a) {
  if (a.clear_first) console.ClearScreen();
  console.MoveCursor(a.row, a.column);
  console.SetColours(a.base_colour, a.background_colour);
  console.PrintLine(a.text);

  const int n = static_cast<int>(a.text.size());
  Text key;
  int p = 1;
  bool forward = true;
  for (;;) {
    const int c = a.column + p - 1;
    const Text window = MidText(a.text, p, 3);
    console.SetColours(a.highlight_colour, a.background_colour);
    console.MoveCursor(a.row, c);
    console.PrintLine(window);
    console.Pause(kDelayUnit);

    console.SetColours(a.tail_colour, a.background_colour);
    if (forward) {
      console.MoveCursor(a.row, c);
      console.PrintLine(MidText(a.text, p, 1));
    } else {
      console.MoveCursor(a.row, c + 2);
      console.PrintLine(MidText(a.text, p + 2, 1));
    }
    console.Pause(2 * kDelayUnit);  // one sleep: the screen does not change between the two

    console.SetColours(a.base_colour, a.background_colour);
    console.MoveCursor(a.row, c);
    console.PrintLine(window);

    if (!key.empty()) return key;
    key = console.PollKey();

    if (forward) {
      if (p + 1 < n) {
        ++p;
      } else {
        forward = false;
      }
    } else {
      if (p > 1) {
        --p;
      } else {
        forward = true;
      }
    }
  }
}

}  // namespace dacfg
