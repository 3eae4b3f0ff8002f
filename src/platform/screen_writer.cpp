// SPDX-License-Identifier: MIT
#include "platform/screen_writer.hpp"

#include <cstring>
#include <string_view>

#include "base/cp437.hpp"

namespace dacfg {

// Turns a grid of character cells into the bytes that make a terminal show it; only strings are
// produced, and sending them is left to the caller. Update walks the changed cells row by row, and
// for each one MoveTo brings the cursor there before WriteCell sets the colours and adds the
// glyph. These steps share a model of the terminal (cursor, pending wrap, pen) that changes as
// soon as bytes are made, so the bytes must reach the terminal complete and in order. After
// anything else disturbs the screen, Invalidate has to come before the next Update.
int TerminalColourOf(int pc_colour) {
  // PC colours hold blue in bit 0 and red in bit 2, the terminal the reverse, so the table swaps
  // those bits; bit 3 (bright) is kept. PC 9 gives kLow[1] + 8 = 12.
  static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pc_colour & 7] + (pc_colour & 8);
}

TerminalCaps XtermCaps() {
  TerminalCaps caps;
  caps.sgr0 = "\x1b(B\x1b[m";
  for (int i = 0; i < 16; ++i) {
    // Bright colours use the separate range from 90: colour 12 becomes ESC [ 94 m.
    caps.foreground[static_cast<std::size_t>(i)] =
        i < 8 ? "\x1b[3" + std::to_string(i) + "m" : "\x1b[9" + std::to_string(i - 8) + "m";
  }
  for (int i = 0; i < 8; ++i) {
    caps.background[static_cast<std::size_t>(i)] = "\x1b[4" + std::to_string(i) + "m";
  }
  caps.move_to = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  // A count of 1 is the default and is left out, which saves a byte when ChooseMove compares
  // lengths.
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

// shown_ keeps its old cells, but with valid_ false the next Update compares nothing with them.
void ScreenWriter::Invalidate() {
  valid_ = false;
  pen_known_ = false;
  cursor_.reset();
  after_last_ = false;
  wrapped_ = false;
}

// Bits 0-3 are the foreground, 4-6 the background, 7 blink. 0x1E gives foreground 11 on background
// 4; with 8 colours it gives foreground 3 and bold. The character set is not decided here, since
// it depends on the glyph.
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
  const std::size_t start = out.size();
  // Bold and blink can only be switched off by the full reset, which loses the colours too. The
  // fresh Pen holds -1 for both, so the tests below send them again.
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
  if (caps_.join_attributes) JoinAttributes(out, start);
  // PenOf leaves alternate false, so the terminal's actual state is carried over for WriteCell to
  // compare with the glyph.
  const bool alternate = pen_.alternate;
  pen_ = pen;
  pen_.alternate = alternate;
}

// All or nothing: the joined text is built apart, and out is left as it was if any sequence does
// not fit the pattern. A bare ESC [ m adds an empty parameter, which counts as 0.
void ScreenWriter::JoinAttributes(std::string& out, std::size_t start) {
  // ESC [ a m ESC [ b m ... becomes ESC [ a ; b ; ... m; anything else stays.
  std::string joined = "\x1b[";
  std::size_t at = start;
  int parts = 0;
  while (at < out.size()) {
    if (out.compare(at, 2, "\x1b[") != 0) return;
    const std::size_t end = out.find('m', at + 2);
    if (end == std::string::npos) return;
    for (std::size_t i = at + 2; i < end; ++i) {
      if ((out[i] < '0' || out[i] > '9') && out[i] != ';') return;
    }
    if (parts++ > 0) joined += ';';
    joined.append(out, at + 2, end - at - 2);
    at = end + 1;
  }
  if (parts < 2) return;
  joined += 'm';
  out.erase(start);
  out += joined;
}

// The cursor must already be at the cell. The pen comes first because erase_line also paints in
// the current colours.
void ScreenWriter::WriteCell(int row, int column, const Cell& cell, std::string& out) {
  SetPen(PenOf(cell.attr), out);
  if (!caps_.pending_wrap && row == kRows - 1 && column == kColumns - 1) {
    // A glyph here would scroll the screen: the cell is erased in its
    // colours, and a blank is what it shows.
    if (pen_.alternate) {
      out += caps_.leave_alternate;
      pen_.alternate = false;
    }
    out += caps_.erase_line;
    // Erasing does not move the cursor, so it is still on this cell.
    cursor_ = std::make_pair(row, column);
    wrapped_ = false;
    return;
  }
  const bool alternate = caps_.alternate[cell.glyph];
  if (alternate != pen_.alternate) {
    out += alternate ? caps_.enter_alternate : caps_.leave_alternate;
    pen_.alternate = alternate;
  }
  out += caps_.glyphs[cell.glyph];
  wrapped_ = false;
  if (column + 1 < kColumns) {
    cursor_ = std::make_pair(row, column + 1);
  } else if (caps_.pending_wrap) {
    cursor_ = std::make_pair(row, kColumns);
    after_last_ = true;
  } else if (caps_.wraps_at_once && row + 1 < kRows) {
    cursor_ = std::make_pair(row + 1, 0);
    wrapped_ = true;
  } else {
    cursor_.reset();  // the terminal may have wrapped already
  }
}

const std::string& ScreenWriter::Address(int row, int column) {
  std::string& a = addresses_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (a.empty()) a = caps_.move_to(row, column);
  return a;
}

// n indexes the table directly and must lie in 0..kColumns; an empty entry is one not made yet.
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

std::optional<std::size_t> ScreenWriter::RewriteBytes(int row, int from_column, int column,
                                                      const Grid& grid, std::size_t limit) const {
  if (!pen_known_) return std::nullopt;
  std::size_t bytes = 0;
  // These cells lie left of the one being drawn, so Update has already matched or written them:
  // grid holds what the screen shows there.
  for (int c = from_column; c < column; ++c) {
    if (bytes >= limit) return std::nullopt;
    const Cell& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
    const Pen want = PenOf(cell.attr);
    const bool same_pen = want.foreground == pen_.foreground &&
                          want.background == pen_.background && want.bold == pen_.bold &&
                          want.blink == pen_.blink && caps_.alternate[cell.glyph] == pen_.alternate;
    if (!same_pen) return std::nullopt;
    bytes += caps_.glyphs[cell.glyph].size();
  }
  if (bytes >= limit) return std::nullopt;
  return bytes;
}

ScreenWriter::MoveChoice ScreenWriter::ChooseMove(int row, int column) {
  MoveChoice best{Move::kAddress, Address(row, column).size()};
  // Only a strictly shorter move replaces the best so far, so the address wins ties. From (4, 9)
  // to (5, 0) the address ESC [ 6 ; 1 H takes 6 bytes and the carriage return with line feed 2.
  const auto consider = [&best](Move how, std::size_t bytes) {
    if (bytes < best.bytes) best = MoveChoice{how, bytes};
  };
  if (!cursor_.has_value()) return best;
  const auto [from_row, from_column] = *cursor_;
  if (from_row == row && column == 0) consider(Move::kReturn, 1);
  if (from_row + 1 == row && column == 0) consider(Move::kReturnLineFeed, 2);
  if (from_row + 1 == row && column > 0) {
    consider(Move::kReturnLineFeedForward, 2 + Forward(column).size());
  }
  // The moves so far are addresses or start with a carriage return, so they hold with a wrap
  // pending; a line feed, forward or backward needs a settled column.
  if (after_last_) return best;
  // Counts on a line feed keeping the column, so the output must not have line feeds translated on
  // its way.
  if (from_row + 1 == row && column == from_column) consider(Move::kLineFeed, 1);
  if (from_row == row && column > from_column) {
    consider(Move::kForward, Forward(column - from_column).size());
  }
  if (from_row == row && column < from_column) {
    consider(Move::kBackward, Backward(from_column - column).size());
    if (column > 0) consider(Move::kReturnForward, 1 + Forward(column).size());
  }
  return best;
}

bool ScreenWriter::RewriteInBetween(int row, int column, const Grid& grid, std::size_t limit,
                                    std::string& out) {
  if (!cursor_.has_value() || after_last_ || cursor_->first != row) return false;
  const int from_column = cursor_->second;
  if (column <= from_column || !RewriteBytes(row, from_column, column, grid, limit)) return false;
  const auto& cells = grid[static_cast<std::size_t>(row)];
  for (int c = from_column; c < column; ++c) {
    out += caps_.glyphs[cells[static_cast<std::size_t>(c)].glyph];
  }
  return true;
}

void ScreenWriter::MoveTo(int row, int column, std::string& out, const Grid& grid) {
  // The usual case within a run of changed cells: the last glyph already left the cursor here.
  // wrapped_ may stay set, as WriteCell clears it.
  if (cursor_.has_value() && !after_last_ && *cursor_ == std::make_pair(row, column)) return;
  if (wrapped_) {
    // Only a glyph written where the wrap went is sure to land alike on a
    // terminal that waits to wrap: anything else moves by address.
    out += Address(row, column);
    cursor_ = std::make_pair(row, column);
    wrapped_ = false;
    return;
  }
  const MoveChoice choice = ChooseMove(row, column);
  // Going from column 10 to 12 over one-byte glyphs takes 2 bytes against 4 for ESC [ 2 C, so the
  // cells are rewritten; to column 14 it is 4 against 4 and the move is used.
  if (!RewriteInBetween(row, column, grid, choice.bytes, out)) {
    // The 0 is never used for a move: without a known cursor ChooseMove returns the address.
    const int from_column = cursor_.has_value() ? cursor_->second : 0;
    switch (choice.how) {
      case Move::kAddress:
        out += Address(row, column);
        break;
      case Move::kReturn:
        out += '\r';
        break;
      case Move::kReturnLineFeed:
        out += "\r\n";
        break;
      case Move::kReturnLineFeedForward:
        out += "\r\n";
        out += Forward(column);
        break;
      case Move::kLineFeed:
        out += '\n';
        break;
      case Move::kForward:
        out += Forward(column - from_column);
        break;
      case Move::kBackward:
        out += Backward(from_column - column);
        break;
      case Move::kReturnForward:
        out += '\r';
        out += Forward(column);
        break;
    }
  }
  cursor_ = std::make_pair(row, column);
  after_last_ = false;
}

std::string ScreenWriter::Update(const Grid& grid) {
  std::string out;
  Update(grid, out);
  return out;
}

void ScreenWriter::Update(const Grid& grid, std::string& out, std::uint32_t rows) {
  const bool all = !valid_;
  if (all) {
    out += caps_.sgr0;
    out += caps_.clear;
    pen_known_ = false;
    // Relies on the clear sequence also bringing the cursor to the top left.
    cursor_ = std::make_pair(0, 0);
    after_last_ = false;
    wrapped_ = false;
  }
  for (int r = 0; r < kRows; ++r) {
    const auto& row = grid[static_cast<std::size_t>(r)];
    auto& old = shown_[static_cast<std::size_t>(r)];
    // A skipped row keeps its old copy in shown_, so a change in it is still found by a later
    // Update that includes the row. A full draw ignores the mask.
    if (!all && ((rows >> r) & 1) == 0) continue;
    if (!all && std::memcmp(row.data(), old.data(), sizeof row) == 0) continue;
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = row[static_cast<std::size_t>(c)];
      if (!all && cell == old[static_cast<std::size_t>(c)]) continue;
      MoveTo(r, c, out, grid);
      WriteCell(r, c, cell, out);
    }
    old = row;  // only the rows that changed are copied
  }
  valid_ = true;
}

// The model moves at once, so the returned bytes must be sent before those of the next Update.
std::string ScreenWriter::MoveCursor(int row, int column) {
  cursor_ = std::make_pair(row - 1, column - 1);
  after_last_ = false;
  wrapped_ = false;
  return caps_.move_to(row - 1, column - 1);
}

// Forgetting the pen makes the next cell start with a full reset. pen_.alternate stays set until
// then, when SetPen clears it.
std::string ScreenWriter::ResetColours() {
  pen_known_ = false;
  std::string out = caps_.sgr0;
  if (pen_.alternate) out += caps_.leave_alternate;
  return out;
}

}  // namespace dacfg
