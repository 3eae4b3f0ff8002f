// SPDX-License-Identifier: MIT
// Writes the cell grid to a terminal, sending only the cells that differ from
// what the terminal already shows.
//
// The writer remembers the grid it last sent, the terminal's cursor position
// and its current colours, and for each changed cell chooses the cheapest of:
// writing the cells in between again, a cursor-forward or -backward, a
// carriage return and line feed, or a cursor address.
// Colours change only when a cell needs other colours than the last one
// written; the attributes stay set between updates.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "console/console_io.hpp"

namespace dacfg {

// What the writer needs of a terminal, taken from the terminal database.
struct TerminalCaps {
  int colours = 256;  // 8: bright foregrounds shown as bold
  std::string sgr0 = "\x1b[m";
  std::string bold = "\x1b[1m";
  std::string blink = "\x1b[5m";
  std::string ring = "\a";  // the bell
  std::string clear = "\x1b[H\x1b[2J";
  std::string show_cursor = "\x1b[?25h";
  std::string hide_cursor = "\x1b[?25l";
  // Foreground 0..15 and background 0..7 in the terminal's colour numbers.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  // Cursor address (0-based row, column) and cursor forward/backward by n.
  std::function<std::string(int, int)> move_to;
  std::function<std::string(int)> forward;
  std::function<std::string(int)> backward;
  // After a glyph in the last column the terminal waits to wrap (xenl), so a
  // carriage return leaves the cursor on that row. A terminal that wraps at
  // once scrolls when a glyph goes into the bottom-right cell: that cell is
  // then erased in its colours (erase_line) instead, never printed.
  bool pending_wrap = true;
  // Erases from the cursor to the end of its line in the current colours.
  std::string erase_line;
  // A glyph in the last column moves the cursor to the start of the next row
  // at once (ANSI-BBS), as automatic margins without xenl do.
  bool wraps_at_once = false;
  // The attribute changes of one cell go out as one sequence
  // (ESC [ 0 ; 1 ; 36 ; 44 m) where each of them is ESC [ ... m.
  bool join_attributes = false;
  // The bytes shown for each code-page-437 byte.
  std::array<std::string, 256> glyphs;
  // Sent around glyphs drawn from the alternate character set (when the
  // locale cannot show the PC glyphs); empty when not used.
  std::array<bool, 256> alternate{};
  std::string enter_alternate;
  std::string leave_alternate;
  // Sent once when the program takes the terminal: makes the alternate set
  // available (the terminal database's enacs).
  std::string enable_alternate;
};

// The terminal's colour number of a PC colour 0..15 (PC 1 blue is 4).
int TerminalColourOf(int pc_colour);

// Capabilities of an xterm-compatible terminal with 256 colours and UTF-8.
TerminalCaps XtermCaps();

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalCaps caps);

  // The bytes that bring the terminal from what it shows to grid. The first
  // call (and the first after Invalidate) clears the terminal and draws all.
  std::string Update(const Grid& grid);
  // The same, appended to out, looking only at the rows in rows (bit r - 1
  // for row r): the others are known to be as last sent.
  void Update(const Grid& grid, std::string& out, std::uint32_t rows = kEveryRow);
  static constexpr std::uint32_t kEveryRow = (std::uint32_t{1} << kRows) - 1;
  // Forget what the terminal shows (after a resize or a resume).
  void Invalidate();
  // The terminal shows what shown() holds: the next Update draws changes
  // only (not after Invalidate, until the Update that draws all).
  bool KnowsScreen() const { return valid_; }
  // The bytes that put the cursor at (row, column), 1-based.
  std::string MoveCursor(int row, int column);
  // The bytes that reset the colours to the terminal's default.
  std::string ResetColours();
  const TerminalCaps& caps() const { return caps_; }
  // The grid of the last Update.
  const Grid& shown() const { return shown_; }

 private:
  struct Pen {
    int foreground = -1;  // terminal colour; -1 unknown
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool alternate = false;
  };
  Pen PenOf(std::uint8_t attr) const;
  void SetPen(const Pen& pen, std::string& out);
  // Joins the attribute sequences written into out from start on.
  static void JoinAttributes(std::string& out, std::size_t start);
  void WriteCell(int row, int column, const Cell& cell, std::string& out);
  // The ways to move the cursor to a cell.
  enum class Move {
    kAddress,
    kReturn,
    kReturnLineFeed,
    kReturnLineFeedForward,
    kLineFeed,
    kForward,
    kBackward,
    kReturnForward,
  };
  struct MoveChoice {
    Move how;
    std::size_t bytes;
  };
  // The cursor-move choice: the fewest bytes from where the cursor is to
  // (row, column); the first of equals.
  MoveChoice ChooseMove(int row, int column);
  // The rewrite choice: with the cursor left of (row, column) on that row,
  // writes the cells in between again, as they are shown, when that takes
  // fewer than limit bytes (the cheapest move's) and no change of colours or
  // character set. False, with nothing written, otherwise.
  bool RewriteInBetween(int row, int column, const Grid& grid, std::size_t limit, std::string& out);
  // The bytes of writing the cells from from_column up to column of the row
  // again, when they need no change of colours or character set and take
  // fewer than limit bytes; nothing otherwise.
  std::optional<std::size_t> RewriteBytes(int row, int from_column, int column, const Grid& grid,
                                          std::size_t limit) const;
  // Brings the cursor to (row, column) by the cheaper of the two choices.
  void MoveTo(int row, int column, std::string& out, const Grid& grid);
  const std::string& Address(int row, int column);
  const std::string& Forward(int n);
  const std::string& Backward(int n);

  TerminalCaps caps_;
  Grid shown_{};
  bool valid_ = false;
  Pen pen_;
  bool pen_known_ = false;
  // 0-based; nothing when unknown. After a glyph in column 80 the cursor
  // is (row, 80) with after_last_ set: only a carriage return or an address
  // moves it predictably then.
  std::optional<std::pair<int, int>> cursor_;
  bool after_last_ = false;
  // After a glyph in column 80 of a terminal that wraps at once, the cursor
  // is (row + 1, 0) with wrapped_ set: only a glyph written there lands the
  // same on a terminal that waits to wrap instead; any move is an address.
  bool wrapped_ = false;
  // Cursor addresses, made once: the terminal database's parameter strings
  // are slow to expand.
  std::array<std::array<std::string, kColumns>, kRows> addresses_;
  std::array<std::string, kColumns + 1> forwards_;
  std::array<std::string, kColumns + 1> backwards_;
};

}  // namespace dacfg
