/*
 * Turns a grid of character cells into the bytes that bring a terminal from what it last showed to
 * that grid. Update walks the cells in reading order; for a changed cell MoveTo picks a short way
 * there, then WriteCell sets the colours and prints the glyph. The pen, the cursor and the
 * after-last flag record what the terminal is believed to hold, so returned bytes must be sent
 * whole and in order. After Invalidate that belief is dropped, and the next Update clears and
 * redraws everything.
 */
#include "terminal/screen_writer.hpp"

#include <cstring>
#include <string_view>

#include "console/cp437.hpp"

namespace dacfg {

// PC colours keep blue in bit 0 and red in bit 2, terminals the other way round, so the table
// swaps these two bits. Bit 3, the bright half, passes through: 1 gives 4, and 14 gives 3 + 8 =
// 11.
int TerminalColourOf(int pc_colour) {
  static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pc_colour & 7] + (pc_colour & 8);
}

TerminalCaps XtermCaps() {
  TerminalCaps caps;
  // ESC ( B goes back to the ASCII set as well as ESC [ m resetting the colours, which agrees with
  // SetPen taking the alternate set as left after sgr0.
  caps.sgr0 = "\x1b(B\x1b[m";
  // The bright half has codes of its own: colour 1 is ESC [ 31 m, colour 9 is ESC [ 91 m.
  for (int i = 0; i < 16; ++i) {
    caps.foreground[static_cast<std::size_t>(i)] =
        i < 8 ? "\x1b[3" + std::to_string(i) + "m" : "\x1b[9" + std::to_string(i - 8) + "m";
  }
  for (int i = 0; i < 8; ++i) {
    caps.background[static_cast<std::size_t>(i)] = "\x1b[4" + std::to_string(i) + "m";
  }
  caps.move_to = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  caps.backward = [](int n) {
    return n == 1 ? std::string("\x1b[D") : "\x1b[" + std::to_string(n) + "D";
  };
  caps.forward = [](int n) {
    return n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
  };
  for (int b = 0; b < 256; ++b)
    caps.glyphs[static_cast<std::size_t>(b)] = std::string(kCp437Utf8[b]);
  return caps;
}

ScreenWriter::ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {}

void ScreenWriter::Invalidate() {
  valid_ = false;
  pen_known_ = false;
  cursor_.reset();
  after_last_ = false;
}

// The background has three bits, as bit 7 is blink. With attribute 0x1E the background is 1, sent
// as 4, and the foreground 14: colour 11 on a terminal of 16 colours, else colour 3 with bold for
// brightness.
ScreenWriter::Pen ScreenWriter::PenOf(std::uint8_t attr) const {
  const int fg = attr & 15;
  Pen pen;
  pen.background = TerminalColourOf((attr >> 4) & 7);
  pen.blink = (attr & 128) != 0;
  if (caps_.colours >= 16) {
    pen.foreground = TerminalColourOf(fg);
  } else {
    pen.foreground = TerminalColourOf(fg & 7);
    pen.bold = fg >= 8;
  }
  return pen;
}

void ScreenWriter::SetPen(const Pen& pen, std::string& out) {
  // Bold and blink have no sequence here that ends just one of them, so ending either takes a full
  // reset. That loses the colours too: the pen starts again from its default, and the comparisons
  // below send what differs.
  if (!pen_known_ || (pen_.bold && !pen.bold) || (pen_.blink && !pen.blink)) {
    out += caps_.sgr0;
    pen_ = Pen{};
    pen_.alternate = false;
    pen_known_ = true;
  }
  if (pen.bold && !pen_.bold) out += caps_.bold;
  if (pen.blink && !pen_.blink) out += caps_.blink;
  if (pen.foreground != pen_.foreground) {
    out += caps_.foreground[static_cast<std::size_t>(pen.foreground)];
  }
  if (pen.background != pen_.background) {
    out += caps_.background[static_cast<std::size_t>(pen.background)];
  }
  // PenOf does not decide the alternate set, so the terminal's present state is carried over for
  // WriteCell to compare.
  const bool alternate = pen_.alternate;
  pen_ = pen;
  pen_.alternate = alternate;
}

void ScreenWriter::WriteCell(int row, int column, const Cell& cell, std::string& out) {
  SetPen(PenOf(cell.attr), out);
  const bool alternate = caps_.alternate[cell.glyph];
  if (alternate != pen_.alternate) {
    out += alternate ? caps_.enter_alternate : caps_.leave_alternate;
    pen_.alternate = alternate;
  }
  out += caps_.glyphs[cell.glyph];
  if (column + 1 < kColumns) {
    cursor_ = std::make_pair(row, column + 1);
  } else if (caps_.pending_wrap) {
    // The terminal holds its cursor on the last column until the next glyph. The column kColumns,
    // one past the end, and the flag keep MoveTo from measuring relative moves from here.
    cursor_ = std::make_pair(row, kColumns);
    after_last_ = true;
  } else {
    cursor_.reset();  // the terminal may have wrapped already
  }
}

std::string ScreenWriter::Address(int row, int column) {
  // An empty entry means the address was not asked for yet; the capability runs once for a cell
  // and its answer is kept.
  std::string& a = addresses_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (a.empty()) a = caps_.move_to(row, column);
  return a;
}

const std::string& ScreenWriter::Forward(int n) {
  std::string& f = forwards_[static_cast<std::size_t>(n)];
  if (f.empty()) f = caps_.forward(n);
  return f;
}

const std::string& ScreenWriter::Backward(int n) {
  std::string& b = backwards_[static_cast<std::size_t>(n)];
  if (b.empty()) b = caps_.backward(n);
  return b;
}

void ScreenWriter::MoveTo(int row, int column, std::string& out, const Grid& grid) {
  const bool known = cursor_.has_value();
  if (known && !after_last_ && *cursor_ == std::make_pair(row, column)) return;
  // The absolute address works from anywhere, so it is the starting choice, and a candidate
  // replaces it only when strictly shorter. On xterm, from row 3, column 10 to column 12, the
  // address takes 7 bytes, ESC [ 2 C takes 4, and two one-byte glyphs in the present pen take 2.
  std::string best = Address(row, column);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (known) {
    const auto [from_row, from_column] = *cursor_;
    if (from_row == row && column == 0) consider("\r");
    if (from_row + 1 == row && column == 0) consider("\r\n");
    if (from_row + 1 == row && column > 0) consider("\r\n" + Forward(column));
    if (!after_last_) {
      // A bare line feed keeps the column only while the terminal line does not turn it into CR
      // LF, so this needs output translation switched off.
      if (from_row + 1 == row && column == from_column) consider("\n");
      if (from_row == row && column > from_column) {
        consider(Forward(column - from_column));
        // Writing the unchanged cells again can be cheaper than any move,
        // when they need no change of colours.
        std::string again;
        bool same_pen = pen_known_;
        // The cells in between are already on the screen as the new grid has them, since Update
        // goes from left to right. A run stopped for its length is no shorter than best, so a
        // half-built one is never chosen.
        for (int c = from_column; c < column && same_pen && again.size() < best.size(); ++c) {
          const Cell& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
          const Pen want = PenOf(cell.attr);
          same_pen = want.foreground == pen_.foreground && want.background == pen_.background &&
                     want.bold == pen_.bold && want.blink == pen_.blink &&
                     caps_.alternate[cell.glyph] == pen_.alternate;
          again += caps_.glyphs[cell.glyph];
        }
        if (same_pen) consider(std::move(again));
      }
      if (from_row == row && column < from_column) {
        consider(Backward(from_column - column));
        if (column > 0) consider("\r" + Forward(column));
      }
    }
  }
  out += best;
  cursor_ = std::make_pair(row, column);
  after_last_ = false;
}

std::string ScreenWriter::Update(const Grid& grid) {
  std::string out;
  const bool all = !valid_;
  if (all) {
    out += caps_.sgr0;
    out += caps_.clear;
    pen_known_ = false;
    // Clearing also homes the cursor, so the first cell needs no move.
    cursor_ = std::make_pair(0, 0);
    after_last_ = false;
  }
  for (int r = 0; r < kRows; ++r) {
    const auto& row = grid[static_cast<std::size_t>(r)];
    const auto& old = shown_[static_cast<std::size_t>(r)];
    if (!all && std::memcmp(row.data(), old.data(), sizeof row) == 0) continue;
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = row[static_cast<std::size_t>(c)];
      if (!all && cell == old[static_cast<std::size_t>(c)]) continue;
      MoveTo(r, c, out, grid);
      WriteCell(r, c, cell, out);
    }
  }
  shown_ = grid;
  valid_ = true;
  return out;
}

// Row and column count from 1 here, from 0 in the capabilities. The address is absolute whatever
// the cursor was believed to be.
std::string ScreenWriter::MoveCursor(int row, int column) {
  cursor_ = std::make_pair(row - 1, column - 1);
  after_last_ = false;
  return caps_.move_to(row - 1, column - 1);
}

std::string ScreenWriter::ResetColours() {
  // The pen counts as unknown from here, so the next cell written starts with a reset.
  pen_known_ = false;
  std::string out = caps_.sgr0;
  if (pen_.alternate) out += caps_.leave_alternate;
  return out;
}

}  // namespace dacfg
