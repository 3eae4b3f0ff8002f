// SPDX-License-Identifier: MIT
// The 25 x 80 cell screen of the PC colour text mode, its colours and cursor,
// the printing rules, and the non-blocking key read.
//
// Every screen draws through SetColours, MoveCursor, ClearScreen, PrintText
// and PrintLine, and reads keys through PollKey. Nothing here touches a
// terminal: the grid reaches the user through the Display whenever the
// program is about to wait.
#pragma once

#include "base/text.hpp"
#include "console/console_io.hpp"

namespace dacfg {

struct ConsoleState {
  int foreground = colour::kLightGrey;  // 0..31
  int background = colour::kBlack;      // 0..15
  int border = colour::kBlack;          // 0..15
  std::uint8_t attribute = AttributeOf(colour::kLightGrey, colour::kBlack);
  int row = 1;     // 1..25
  int column = 1;  // 1..81; 81 is pending: the last glyph went into column 80
  bool cursor_visible = false;
};

// The key text of a key: one character, NUL and the scan code for an extended
// key of the PC table, or empty for a key outside it (discarded).
Text KeyTextOf(KeyEvent key);

class Console {
 public:
  Console(Display& display, Keyboard& keyboard, Clock& clock);

  void SetColours(int foreground);
  void SetColours(int foreground, int background);
  void SetColours(int foreground, int background, int border);
  void MoveCursor(int row, int column);
  void ClearScreen();
  void PrintText(const Text& text);
  void PrintLine(const Text& text);
  // Empty when no key is waiting; never waits.
  Text PollKey();

  // Polls until a key arrives, sleeping (never spinning) between polls.
  // The same as polling PollKey without pause, as every key loop does.
  Text WaitKey();
  // Presents the grid, then pauses for d.
  void Pause(Duration d);
  // Brings the display up to date with the grid.
  void Present();

  // Teletype output at the console's cursor, as the fatal report is written:
  // CR to column 1, LF one row down (on row 25 the whole screen scrolls),
  // other bytes into the cell, keeping the cell's colours.
  void WriteTeletype(const Text& text);

  const Grid& grid() const { return grid_; }
  const ConsoleState& state() const { return state_; }
  Cell At(int row, int column) const { return grid_[row - 1][column - 1]; }
  Keyboard& keyboard() { return keyboard_; }

 private:
  void LineEnd();
  void ScrollRows(int last_row);
  void PutGlyph(std::uint8_t byte);
  void PrintByte(std::uint8_t byte);

  Display& display_;
  Keyboard& keyboard_;
  Clock& clock_;
  Grid grid_{};
  ConsoleState state_{};
  // Bit r - 1: row r was written since the last Present.
  static constexpr std::uint32_t kAllRows = (std::uint32_t{1} << kRows) - 1;
  std::uint32_t changed_rows_ = kAllRows;
};

}  // namespace dacfg
