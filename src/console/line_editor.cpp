#include "console/line_editor.hpp"

namespace dacfg {

Text LineEditor(Console& console, const Text& initial, int row, int column, int colour,
                int max_length) {
  console.SetColours(colour, 0);
  Text text = initial;
  for (;;) {
    console.SetColours(colour);
    console.MoveCursor(row, column);
    console.PrintLine(Spaces(max_length));
    console.MoveCursor(row, column);
    console.PrintText(text);

    Text key = console.WaitKey();
    if (key == "\b" && text.empty()) continue;
    if (key == "\r") return text;
    if (key == "\b") {
      text.pop_back();
      key.clear();
    }
    if (static_cast<int>(text.size()) >= max_length) key.clear();
    text = Join(text, key);
  }
}

}  // namespace dacfg
