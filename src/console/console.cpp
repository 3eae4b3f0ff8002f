#include "console/console.hpp"

#include <algorithm>

#include "console/fatal_error.hpp"

namespace dacfg {

namespace {

constexpr int kScrollBottom = 24;  // rows 1..24 scroll; row 25 never does

bool IsTableScanCode(std::uint8_t s) {
  if (s >= 59 && s <= 68) return true;    // F1..F10
  if (s >= 84 && s <= 113) return true;   // Shift/Ctrl/Alt + F1..F10
  if (s >= 114 && s <= 140) return true;  // Ctrl+PrtSc, Ctrl+cursor, Alt+digits, F11/F12 family
  if (s >= 71 && s <= 83) return s != 74 && s != 76 && s != 78;  // cursor and editing keys
  if (s == 15) return true;                                      // Shift+Tab
  // Alt + a letter: the letter keys' scan codes
  return (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50);
}

}  // namespace

std::uint8_t AttributeOf(int foreground, int background) {
  int attr = (background & 7) * 16 + (foreground & 15);
  if (foreground >= 16) attr += 128;
  return static_cast<std::uint8_t>(attr);
}

Text KeyTextOf(KeyEvent key) {
  if (key.code != 0) return Text(1, static_cast<char>(key.code));
  if (!IsTableScanCode(key.scan)) return Text();
  return Text{'\0', static_cast<char>(key.scan)};
}

Console::Console(Display& display, Keyboard& keyboard, Clock& clock)
    : display_(display), keyboard_(keyboard), clock_(clock) {}

void Console::SetColours(int foreground) { SetColours(foreground, state_.background); }

void Console::SetColours(int foreground, int background) {
  SetColours(foreground, background, state_.border);
}

void Console::SetColours(int foreground, int background, int border) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15 || border < 0 ||
      border > 15) {
    FatalError(ErrorCode::kIllegalFunctionCall);
  }
  state_.foreground = foreground;
  state_.background = background;
  state_.border = border;
  state_.attribute = AttributeOf(foreground, background);
}

void Console::MoveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    FatalError(ErrorCode::kIllegalFunctionCall);
  }
  state_.row = row;
  state_.column = column;
}

void Console::ClearScreen() {
  for (auto& row : grid_) row.fill(Cell{32, state_.attribute});
  changed_rows_ = kAllRows;
  state_.row = 1;
  state_.column = 1;
}

void Console::ScrollRows(int last_row) {
  std::move(grid_.begin() + 1, grid_.begin() + last_row, grid_.begin());
  grid_[last_row - 1].fill(Cell{32, state_.attribute});
  changed_rows_ |= (std::uint32_t{1} << last_row) - 1;
}

void Console::LineEnd() {
  state_.column = 1;
  if (state_.row < kScrollBottom) {
    ++state_.row;
    return;
  }
  ScrollRows(kScrollBottom);
  state_.row = kScrollBottom;
}

void Console::PutGlyph(std::uint8_t byte) {
  if (state_.column > kColumns) LineEnd();
  grid_[state_.row - 1][state_.column - 1] = Cell{byte, state_.attribute};
  changed_rows_ |= std::uint32_t{1} << (state_.row - 1);
  ++state_.column;
}

void Console::PrintByte(std::uint8_t byte) {
  auto& row = state_.row;
  auto& col = state_.column;
  switch (byte) {
    case 7:
      display_.Bell();
      return;
    case 9:
      do {
        PutGlyph(32);
      } while ((col - 1) % 8 != 0);
      return;
    case 10:
    case 13:
      LineEnd();
      return;
    case 11:
      row = 1;
      col = 1;
      return;
    case 12:
      for (int r = 0; r < kScrollBottom; ++r) grid_[r].fill(Cell{32, state_.attribute});
      changed_rows_ |= (std::uint32_t{1} << kScrollBottom) - 1;
      row = 1;
      col = 1;
      return;
    case 28:  // right
      if (col < kColumns) {
        ++col;
      } else if (row <= 23) {
        ++row;
        col = 1;
      }
      return;
    case 29:  // left
      if (col > kColumns) {
        col = kColumns;
      } else if (col > 1) {
        --col;
      } else if (row >= 2 && row <= kScrollBottom) {
        --row;
        col = kColumns;
      }
      return;
    case 30:  // up
      if (row >= 2 && row <= kScrollBottom) --row;
      return;
    case 31:  // down
      if (row <= 23) ++row;
      return;
    default:
      PutGlyph(byte);
  }
}

void Console::PrintText(const Text& text) {
  const int n = static_cast<int>(text.size());
  if (state_.column > 1 && n > 81 - state_.column) LineEnd();
  for (const char c : text) PrintByte(static_cast<std::uint8_t>(c));
}

void Console::PrintLine(const Text& text) {
  PrintText(text);
  LineEnd();
}

Text Console::PollKey() {
  const std::optional<KeyEvent> key = keyboard_.TakeKey();
  if (!key) return Text();
  return KeyTextOf(*key);
}

Text Console::WaitKey() {
  for (;;) {
    Text key = PollKey();
    if (!key.empty()) return key;
    Present();
    keyboard_.WaitForInput(std::nullopt);
  }
}

void Console::Pause(Duration d) {
  Present();
  clock_.Pause(d);
}

void Console::Present() {
  display_.RowsChanged(changed_rows_);
  changed_rows_ = 0;
  display_.Present(grid_, state_.row, std::min(state_.column, kColumns));
}

void Console::WriteTeletype(const Text& text) {
  display_.Teletype(text);
  auto& row = state_.row;
  auto& col = state_.column;
  col = std::min(col, kColumns);
  const auto line_feed = [&] {
    if (row < kRows) {
      ++row;
    } else {
      std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
      // the new bottom row keeps the colours of the row that scrolled up
      for (auto& cell : grid_[kRows - 1]) cell.glyph = 32;
      changed_rows_ = kAllRows;
    }
  };
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r') {
      col = 1;
    } else if (byte == '\n') {
      line_feed();
    } else {
      grid_[row - 1][col - 1].glyph = byte;
      changed_rows_ |= std::uint32_t{1} << (row - 1);
      if (++col > kColumns) {
        col = 1;
        line_feed();
      }
    }
  }
}

}  // namespace dacfg
