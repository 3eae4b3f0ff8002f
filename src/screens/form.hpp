// SPDX-License-Identifier: MIT
// A form of selectable lines inside a framed box, as the two editor screens
// draw it: one label per line, an optional value column and an optional hint
// on the hint row. The form draws the box, moves the highlight and blanks the
// hint row; what a line's value is and what Enter does stay with the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "console/console.hpp"

namespace dacfg {

struct FormLine {
  int row;
  int label_column;
  const char* label;
  int value_column;  // 0: the line has no value
  int hint_column;   // 0: the line has no hint
  const char* hint;  // nullptr: no hint
};

struct Form {
  // Where the hint text starts on the hint row: printed from column 1 after
  // blanks in the hint's colours, or printed at its column.
  enum class HintStart { kColumnOne, kHintColumn };

  std::span<const FormLine> lines;
  // The box: double-line sides and corners on single-line top and bottom
  // edges, width columns wide from left_column, rows top_row to bottom_row.
  int top_row;
  int bottom_row;
  int left_column;
  int width;
  // Blanking of the hint row: this many blanks from column 1 in this
  // foreground on black.
  int hint_blank_colour;
  int hint_blank_width;
  HintStart hint_start;

  int LineCount() const { return static_cast<int>(lines.size()); }
  const FormLine& Line(int line) const { return lines[static_cast<std::size_t>(line - 1)]; }
};

inline constexpr int kFormHintRow = 22;

// Draws a line's value; called with colours set for the box.
using DrawFormValue = std::function<void(int line)>;

// Draws the box in the frame colours, the title over the top edge at
// title_column, every line's label in it and, through draw_value, every
// line's value right after its box line. Rows without a line are empty box
// lines.
void DrawFormBox(Console& console, const Form& form, const Text& title, int title_column,
                 const DrawFormValue& draw_value);

// Blanks the hint row.
void BlankFormHintRow(Console& console, const Form& form);

// Draws the label of `line` as selected and its hint, if it has one.
void DrawSelectedFormLine(Console& console, const Form& form, int line);

// Blanks the hint row, wraps `selected` into 1..line count (one past the last
// line is the first, 0 the last), draws every other line plain (its label in
// the frame colours, then its value through draw_value when given) and the
// selected one highlighted.
void HighlightFormLine(Console& console, const Form& form, std::int16_t& selected,
                       const DrawFormValue& draw_value = nullptr);

// The highlight's step for a key: +1 for Down or "2", -1 for Up or "8", else 0
// (IsArrowOrDigit: a typed capital P or H moves the highlight too).
int FormStepOf(const Text& key);

}  // namespace dacfg
