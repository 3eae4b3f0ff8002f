// SPDX-License-Identifier: MIT
// The three small interfaces through which the console reaches the outside
// world. The platform layer implements them (Platform), for a terminal and
// for a caller's line alike; tests use the headless implementations of
// tests/support.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"

namespace dacfg {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// attribute = (bg AND 7) * 16 + (fg AND 15), plus 128 (blink) for fg 16..31
constexpr std::uint8_t AttributeOf(int foreground, int background) {
  int attr = (background & 7) * 16 + (foreground & 15);
  if (foreground >= colour::kBlink) attr += 128;
  return static_cast<std::uint8_t>(attr);
}

// One cell: a code-page-437 byte and a PC attribute (fg bits 0-3, bg bits 4-6,
// blink bit 7).
struct Cell {
  std::uint8_t glyph = glyph::kBlank;
  std::uint8_t attr = AttributeOf(colour::kLightGrey, colour::kBlack);
  bool operator==(const Cell&) const = default;
};

// grid[row - 1][column - 1]
using Grid = std::array<std::array<Cell, kColumns>, kRows>;

using Duration = std::chrono::microseconds;

class Display {
 public:
  virtual ~Display() = default;
  // Brings what the user sees up to date with the grid. Called whenever the
  // program is about to wait; cursor is 1-based (column 81 is shown as 80).
  virtual void Present(const Grid& grid, int cursor_row, int cursor_column) = 0;
  // Called before each Present with the rows written since the previous one
  // (bit r - 1 for row r); every other row is as that Present showed it. A
  // display that keeps what it showed may compare these rows only.
  virtual void RowsChanged(std::uint32_t /*rows*/) {}
  virtual void Bell() = 0;
  // The console's teletype output (the fatal report), as it goes into the
  // grid. A display that has shown no grid yet writes it where its own
  // cursor stands, below what it showed before the program, and then keeps
  // that text instead of showing the grid.
  virtual void Teletype(std::string_view /*text*/) {}
};

// One key as a PC keyboard delivers it: a character code, or code 0 and the
// scan code of an extended key. Ctrl+Break arrives as {0, 0}.
struct KeyEvent {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const KeyEvent&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next waiting key, or nothing; never waits.
  virtual std::optional<KeyEvent> TakeKey() = 0;
  // Sleeps until input may be waiting or until limit has passed (no limit:
  // until input). Spurious returns are allowed.
  virtual void WaitForInput(std::optional<Duration> limit) = 0;
  // True when keyboard and screen are a terminal a person sits at.
  virtual bool IsInteractive() const = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Pause(Duration d) = 0;
};

}  // namespace dacfg
