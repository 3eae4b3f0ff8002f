// SPDX-License-Identifier: MIT
// A BBS terminal as the tests see it: it takes bytes as code page 437,
// understands ANSI-BBS (cursor addressing and motion, erasing, the colour
// attributes 0, 1, 5, 30-37 and 40-47, the cursor position report) and wraps
// at once when a glyph goes into the last column, scrolling at the bottom.
//
// It is strict: every byte or sequence outside that form is recorded as a
// violation (and otherwise ignored), so a test can show that nothing else
// reaches the caller. Bytes may come in pieces split anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dacfg::test {

class AnsiBbsScreen {
 public:
  struct Cell {
    std::uint8_t glyph = ' ';  // the code page 437 byte
    int fg = 7;                // PC colour 0..15: bold makes 0..7 bright
    int bg = 0;                // PC colour 0..7
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };

  // wraps_at_once false: a terminal that waits to wrap until the next glyph
  // (as xterm does), to show that output meant for both lands alike on both.
  explicit AnsiBbsScreen(int rows = 25, int columns = 80, bool wraps_at_once = true);

  void Feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // 1-based, as on the program's screen.
  const Cell& At(int row, int column) const;
  // The glyphs of a row (or part of it) as UTF-8.
  std::string Text(int row, int column, int length) const;
  std::string RowText(int row) const { return Text(row, 1, columns_); }
  // Every row, numbered, with its foreground and background as hex digits.
  std::string Dump() const;
  std::pair<int, int> Cursor() const { return {row_ + 1, column_ + 1}; }

  // What the terminal sent back: the answers to ESC [ 6 n, as a terminal of
  // this size gives them. Taken once.
  std::string TakeReplies() { return std::exchange(replies_, {}); }
  const std::vector<std::string>& Violations() const { return violations_; }
  int Scrolls() const { return scrolls_; }
  int Bells() const { return bells_; }
  int Questions() const { return questions_; }

 private:
  void Put(std::uint8_t glyph);
  void LineFeed();
  void Csi(std::string_view body, char final_byte);
  void Erase(int row, int from, int to);
  void Violation(std::string what);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  bool wraps_at_once_;
  bool pending_ = false;  // waiting to wrap (wraps_at_once_ false only)
  int row_ = 0;
  int column_ = 0;
  int fg_ = 7;  // the ANSI colour number 0..7
  int bg_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  enum class State { kGround, kEscape, kCsi } state_ = State::kGround;
  std::string sequence_;
  std::string replies_;
  std::vector<std::string> violations_;
  int scrolls_ = 0;
  int bells_ = 0;
  int questions_ = 0;
};

}  // namespace dacfg::test
