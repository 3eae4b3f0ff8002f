// SPDX-License-Identifier: MIT
#include "console/line_editor.hpp"

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

Text LineEditor(Console& console, const Text& initial, int row, int column, int colour,
                int max_length) {
  console.SetColours(colour, colour::kBlack);
  Text text = initial;
  for (;;) {
    console.SetColours(colour);
    console.MoveCursor(row, column);
    console.PrintLine(Spaces(max_length));
    console.MoveCursor(row, column);
    console.PrintText(text);

    Text key = console.WaitKey();
    // Caught before the pop_back below, which is undefined on an empty string.
    if (key == keytext::kBackspace && text.empty()) continue;
    if (key == keytext::kEnter) return text;
    if (key == keytext::kBackspace) {
      text.pop_back();
      key.clear();
    }
    // At max_length the key is emptied, so the join adds nothing.
    if (static_cast<int>(text.size()) >= max_length) key.clear();
    text = Join(text, key);
  }
}

}  // namespace dacfg
