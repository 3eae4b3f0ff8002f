// SPDX-License-Identifier: MIT
#include "support/ansi_bbs_screen.hpp"

#include <algorithm>
#include <cstdio>

#include "base/cp437.hpp"

namespace dacfg::test {

namespace {

// The PC colour of an ANSI colour number (1 red is PC 4, 4 blue is PC 1).
int PcOf(int ansi) {
  // ANSI has red in bit 0 and blue in bit 2, the PC the other way round, so the table swaps those
  // two bits: yellow 3 becomes 6 and cyan 6 becomes 3, while 0, 2, 5 and 7 stay.
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7];
}

// Makes bytes readable in violation messages: a tab becomes \x09 and an escape byte "ESC ", so the
// message itself is plain ASCII.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Unsigned, or bytes from 0x80 up could be negative and print as more than two hex digits.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "ESC ";
    } else if (b < 0x20 || b >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

AnsiBbsScreen::AnsiBbsScreen(int rows, int columns, bool wraps_at_once)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      wraps_at_once_(wraps_at_once) {}

const AnsiBbsScreen::Cell& AnsiBbsScreen::At(int row, int column) const {
  static const Cell kOutside{};
  // A place off the screen reads as a default blank cell, so a wrong position in a test gives a
  // failed comparison and not a read outside cells_.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return kOutside;
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

std::string AnsiBbsScreen::Text(int row, int column, int length) const {
  std::string out;
  // Stops at the right edge and does not run on into the next row: five glyphs from column 79 of
  // 80 give two.
  for (int c = column; c < column + length && c <= columns_; ++c) {
    out += kCp437Utf8[At(row, c).glyph];
  }
  return out;
}

// Three lines for each row: glyphs, foregrounds, backgrounds. Blinking is not shown.
std::string AnsiBbsScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d ", r);
    out += label + RowText(r) + "\n   ";
    for (int c = 1; c <= columns_; ++c) out.push_back("0123456789ABCDEF"[At(r, c).fg]);
    out += "\n   ";
    for (int c = 1; c <= columns_; ++c) out.push_back("0123456789ABCDEF"[At(r, c).bg]);
    out += "\n";
  }
  return out;
}

void AnsiBbsScreen::Violation(std::string what) {
  // Capped so that a long run of bad output cannot fill memory; a count of 100 therefore means 100
  // or more.
  if (violations_.size() < 100) violations_.push_back(std::move(what));
}

void AnsiBbsScreen::Put(std::uint8_t glyph) {
  // A wrap still owed happens before the glyph is stored, so the glyph lands in column 1 of the
  // next row.
  if (pending_) {
    pending_ = false;
    column_ = 0;
    LineFeed();
  }
  const int index = row_ * columns_ + column_;
  Cell& cell = cells_[static_cast<std::size_t>(index)];
  // Bold adds 8 after the conversion to PC colours: bold ANSI 33 is 6 + 8 = 14.
  cell = Cell{glyph, PcOf(fg_) + (bold_ ? 8 : 0), PcOf(bg_), blink_};
  // A BBS terminal wraps as soon as the last column is written.
  if (!wraps_at_once_ && column_ + 1 == columns_) {
    pending_ = true;
  } else if (++column_ == columns_) {
    column_ = 0;
    LineFeed();
  }
}

// Moves down and keeps the column; callers that wrap set it to 0 first. On the last row the cursor
// stays and the contents move up one row instead.
void AnsiBbsScreen::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  ++scrolls_;
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  Erase(rows_ - 1, 0, columns_ - 1);
}

// Row and columns are 0-based and both ends are included. The blanks take the current colours, and
// the cursor does not move.
void AnsiBbsScreen::Erase(int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    const int index = row * columns_ + c;
    cells_[static_cast<std::size_t>(index)] =
        Cell{' ', PcOf(fg_) + (bold_ ? 8 : 0), PcOf(bg_), blink_};
  }
}

// state_ and sequence_ outlive the call, which is what lets a sequence be split between two calls
// at any byte.
void AnsiBbsScreen::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::kGround:
        if (b == 0x1b) {
          state_ = State::kEscape;
          sequence_ = "\x1b";
        } else if (b == '\r') {
          pending_ = false;
          column_ = 0;
        } else if (b == '\n') {
          pending_ = false;
          LineFeed();
        } else if (b == 0x07) {
          ++bells_;
        } else if (b < 0x20 || b == 0x7f) {
          Violation("control byte " + Shown(std::string(1, ch)));
        } else {
          Put(b);
        }
        break;
      case State::kEscape:
        sequence_.push_back(ch);
        if (b == '[') {
          state_ = State::kCsi;
        } else {
          // Given up at the first byte that is not '[', so of ESC ( B the B is then drawn as a
          // glyph.
          Violation("escape sequence " + Shown(sequence_));
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        sequence_.push_back(ch);
        if (b >= 0x40 && b <= 0x7e) {
          state_ = State::kGround;
          // Drops ESC, '[' and the final byte: of ESC [3;79H the body is "3;79".
          Csi(std::string_view(sequence_).substr(2, sequence_.size() - 3), ch);
        } else if (b < 0x20 || sequence_.size() > 40) {
          Violation("broken sequence " + Shown(sequence_));
          state_ = State::kGround;
        }
        break;
    }
  }
}

void AnsiBbsScreen::Csi(std::string_view body, char final_byte) {
  // Only an attribute change keeps a wait to wrap.
  if (final_byte != 'm') pending_ = false;
  std::vector<int> params;
  // -1 stands for a parameter left out, so ";5" gives -1 and 5.
  int value = -1;
  for (const char c : body) {
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min((value < 0 ? 0 : value * 10) + (c - '0'), 9999);
    } else if (c == ';') {
      params.push_back(value);
      value = -1;
    } else {
      Violation("sequence outside the form " + Shown(sequence_));
      return;
    }
  }
  // Pushed even when the body is empty, so params has at least one element and params[0] below can
  // be read.
  params.push_back(value);
  const auto param = [&](std::size_t i, int fallback) {
    // Missing, empty and zero parameters all take the fallback, so ESC [H and ESC [0;0H both go to
    // the top left.
    return i < params.size() && params[i] > 0 ? params[i] : fallback;
  };
  const auto one_param = [&] {
    // Recorded only; the sequence still takes effect with its first parameter.
    if (params.size() > 1) Violation("too many parameters " + Shown(sequence_));
  };
  switch (final_byte) {
    case 'H':
    case 'f':
      // Too large a position stops at the edge: 255;255 on 24 rows of 80 is row 24, column 80,
      // which is how a caller can ask for the size.
      row_ = std::clamp(param(0, 1), 1, rows_) - 1;
      column_ = std::clamp(param(1, 1), 1, columns_) - 1;
      break;
    case 'A':
      one_param();
      row_ = std::max(0, row_ - param(0, 1));
      break;
    case 'B':
      one_param();
      row_ = std::min(rows_ - 1, row_ + param(0, 1));
      break;
    case 'C':
      one_param();
      column_ = std::min(columns_ - 1, column_ + param(0, 1));
      break;
    case 'D':
      one_param();
      column_ = std::max(0, column_ - param(0, 1));
      break;
    case 'J': {
      one_param();
      // A parameter left out is -1 and counts as mode 0, from the cursor to the end.
      const int mode = std::max(params[0], 0);
      if (mode == 2) {
        for (int r = 0; r < rows_; ++r) Erase(r, 0, columns_ - 1);
      } else if (mode == 0) {
        Erase(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) Erase(r, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) Erase(r, 0, columns_ - 1);
        Erase(row_, 0, column_);
      } else {
        Violation("erase " + Shown(sequence_));
      }
      break;
    }
    case 'K': {
      one_param();
      const int mode = std::max(params[0], 0);
      if (mode == 0) {
        Erase(row_, column_, columns_ - 1);
      } else if (mode == 1) {
        Erase(row_, 0, column_);
      } else if (mode == 2) {
        Erase(row_, 0, columns_ - 1);
      } else {
        Violation("erase " + Shown(sequence_));
      }
      break;
    }
    case 'm':
      // Applied from left to right, each on top of the one before, so in "0;1;33" the reset comes
      // first. An empty parameter resets too.
      for (const int p : params) {
        if (p <= 0) {
          fg_ = 7;
          bg_ = 0;
          bold_ = false;
          blink_ = false;
        } else if (p == 1) {
          bold_ = true;
        } else if (p == 5) {
          blink_ = true;
        } else if (p >= 30 && p <= 37) {
          fg_ = p - 30;
        } else if (p >= 40 && p <= 47) {
          bg_ = p - 40;
        } else {
          Violation("attribute " + std::to_string(p) + " in " + Shown(sequence_));
        }
      }
      break;
    case 'n':
      if (params.size() == 1 && params[0] == 6) {
        ++questions_;
        // The reply is 1-based, while row_ and column_ count from 0.
        replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "R";
      } else {
        Violation("report " + Shown(sequence_));
      }
      break;
    default:
      Violation("sequence outside the form " + Shown(sequence_));
  }
}

}  // namespace dacfg::test
