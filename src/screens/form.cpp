// SPDX-License-Identifier: MIT
#include "screens/form.hpp"

#include "base/text.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

namespace {

void SetFrameColours(Console& console) { console.SetColours(colour::kWhite, colour::kBlue); }

void PrintAt(Console& console, int row, int column, const Text& text) {
  console.MoveCursor(row, column);
  console.PrintLine(text);
}

// The width counts both corners, so the edge between them is width - 2 characters long.
Text EdgeLine(const Form& form, std::uint8_t left, std::uint8_t right) {
  return Join(CharText(left), RepeatChar(form.width - 2, glyph::kHorizontal), CharText(right));
}

// The box line of a row: the sides, and the line's label at its column when
// a line lies on the row.
Text BoxLine(const Form& form, const FormLine* line) {
  const Text side = CharText(glyph::kDoubleVertical);
  const int inside = form.width - 2;
  if (line == nullptr) return Join(side, Spaces(inside), side);
  // The side stands in left_column itself, so a label in column 28 of a box from column 26 gets 28
  // - 26 - 1 = 1 blank. The label must end before the right side, or the count of blanks after it
  // would be negative.
  const int before = line->label_column - form.left_column - 1;
  const Text label = line->label;
  return Join(side, Spaces(before), label, Spaces(inside - before - TextLength(label)), side);
}

// Gives a pointer into form.lines, not to a copy, because DrawFormBox derives the line's number
// from its position there. With two lines on one row the first wins.
const FormLine* LineOnRow(const Form& form, int row) {
  for (const FormLine& line : form.lines) {
    if (line.row == row) return &line;
  }
  return nullptr;
}

}  // namespace

void DrawFormBox(Console& console, const Form& form, const Text& title, int title_column,
                 const DrawFormValue& draw_value) {
  SetFrameColours(console);
  PrintAt(console, form.top_row, form.left_column,
          EdgeLine(form, glyph::kDoubleTopLeft, glyph::kDoubleTopRight));
  PrintAt(console, form.top_row, title_column, title);
  for (int row = form.top_row + 1; row < form.bottom_row; ++row) {
    const FormLine* line = LineOnRow(form, row);
    // draw_value may have changed the colours on the row before, so they are set again.
    SetFrameColours(console);
    PrintAt(console, row, form.left_column, BoxLine(form, line));
    if (line != nullptr && line->value_column != 0) {
      // The pointer distance plus 1 gives the number that Form::Line expects, 1 for the first
      // line. draw_value isn't tested for being empty here, so a form with value columns must
      // bring one.
      draw_value(static_cast<int>(line - form.lines.data()) + 1);
    }
  }
  SetFrameColours(console);
  PrintAt(console, form.bottom_row, form.left_column,
          EdgeLine(form, glyph::kDoubleBottomLeft, glyph::kDoubleBottomRight));
}

void BlankFormHintRow(Console& console, const Form& form) {
  console.SetColours(form.hint_blank_colour, colour::kBlack);
  PrintAt(console, kFormHintRow, 1, Spaces(form.hint_blank_width));
}

void DrawSelectedFormLine(Console& console, const Form& form, int line) {
  const FormLine& l = form.Line(line);
  console.SetColours(colour::kBlue, colour::kWhite);
  PrintAt(console, l.row, l.label_column, l.label);
  if (l.hint == nullptr) return;
  console.SetColours(colour::kLightCyan, colour::kBlack);
  if (form.hint_start == Form::HintStart::kColumnOne) {
    PrintAt(console, kFormHintRow, 1, Join(Spaces(l.hint_column - 1), l.hint));
  } else {
    PrintAt(console, kFormHintRow, l.hint_column, l.hint);
  }
}

void HighlightFormLine(Console& console, const Form& form, std::int16_t& selected,
                       const DrawFormValue& draw_value) {
  BlankFormHintRow(console, form);
  // A caller can step the selection by FormStepOf and leave the wrapping to this place, which
  // writes the result back through the reference. With 5 lines, 6 becomes 1 and 0 becomes 5; other
  // values out of range aren't corrected.
  if (selected == form.LineCount() + 1) selected = 1;
  if (selected == 0) selected = static_cast<std::int16_t>(form.LineCount());
  // Drawing the unselected lines again removes the old highlight without having to know where it
  // was.
  for (int line = 1; line <= form.LineCount(); ++line) {
    if (line == selected) continue;
    const FormLine& l = form.Line(line);
    SetFrameColours(console);
    PrintAt(console, l.row, l.label_column, l.label);
    if (draw_value && l.value_column != 0) draw_value(line);
  }
  DrawSelectedFormLine(console, form, selected);
}

int FormStepOf(const Text& key) {
  if (IsArrowOrDigit(key, Direction::kDown)) return +1;
  if (IsArrowOrDigit(key, Direction::kUp)) return -1;
  return 0;
}

}  // namespace dacfg
