// SPDX-License-Identifier: MIT
#include "console/console.hpp"

#include <algorithm>

#include "base/fatal_error.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

namespace {

constexpr int kScrollBottom = 24;  // rows 1..24 scroll; row 25 never does

bool IsTableScanCode(std::uint8_t s) {
  if (s >= scan::kF1 && s <= scan::kF10) return true;
  if (s >= scan::kShiftF1 && s < scan::kCtrlPrintScreen) return true;  // Shift/Ctrl/Alt + F1..F10
  // Ctrl+PrtSc, Ctrl+cursor, Alt+digits, the F11/F12 family
  if (s >= scan::kCtrlPrintScreen && s <= scan::kAltF12) return true;
  // the cursor and editing keys, without the keypad's minus, centre and plus
  if (s >= scan::kHome && s <= scan::kDelete) {
    return s != scan::kKeypadMinus && s != scan::kKeypadCentre && s != scan::kKeypadPlus;
  }
  if (s == scan::kShiftTab) return true;
  // Alt + a letter: the letter keys' scan codes
  return (s >= scan::kAltQ && s <= scan::kAltP) || (s >= scan::kAltA && s <= scan::kAltL) ||
         (s >= scan::kAltZ && s <= scan::kAltM);
}

}  // namespace

Text KeyTextOf(KeyEvent key) {
  if (key.code != 0) return Text(1, static_cast<char>(key.code));
  // PollKey passes this empty text on as if no key were waiting, so WaitKey keeps waiting after a
  // discarded key.
  if (!IsTableScanCode(key.scan)) return Text();
  return keytext::Extended(key.scan);
}

Console::Console(Display& display, Keyboard& keyboard, Clock& clock)
    : display_(display), keyboard_(keyboard), clock_(clock) {}

void Console::SetColours(int foreground) { SetColours(foreground, state_.background); }

void Console::SetColours(int foreground, int background) {
  SetColours(foreground, background, state_.border);
}

void Console::SetColours(int foreground, int background, int border) {
  constexpr int kMaxForeground = colour::kWhite + colour::kBlink;
  // All three values are checked before any is stored, so a fatal error leaves the colours as they
  // were.
  if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
      background > colour::kWhite || border < 0 || border > colour::kWhite) {
    FatalError(ErrorCode::kIllegalFunctionCall);
  }
  state_.foreground = foreground;
  state_.background = background;
  state_.border = border;
  // Backgrounds 8 to 15 are accepted but lose their high bit in the attribute: foreground 30 on
  // background 1 or 9 gives 16 + 14 + 128 = 158 alike.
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
  // Clears row 25 as well, unlike the form feed in PrintByte, which stops at row 24.
  for (auto& row : grid_) row.fill(Cell{glyph::kBlank, state_.attribute});
  changed_rows_ = kAllRows;
  state_.row = 1;
  state_.column = 1;
}

void Console::ScrollRows(int last_row) {
  std::move(grid_.begin() + 1, grid_.begin() + last_row, grid_.begin());
  grid_[last_row - 1].fill(Cell{glyph::kBlank, state_.attribute});
  // One bit for each row moved or blanked: for last_row 24, bits 0 to 23.
  changed_rows_ |= (std::uint32_t{1} << last_row) - 1;
}

// From row 24 or row 25 alike, rows 1 to 24 scroll and the cursor ends on row 24, so row 25 keeps
// its content.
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
  // The wrap waits for the next glyph. Filling column 80 of row 24 leaves the column at 81 and
  // does not scroll yet.
  if (state_.column > kColumns) LineEnd();
  grid_[state_.row - 1][state_.column - 1] = Cell{byte, state_.attribute};
  changed_rows_ |= std::uint32_t{1} << (state_.row - 1);
  ++state_.column;
}

void Console::PrintByte(std::uint8_t byte) {
  auto& row = state_.row;
  auto& col = state_.column;
  switch (byte) {
    case control::kBell:
      display_.Bell();
      return;
    case control::kTab:
      // Writes at least one blank, then goes on to the next of columns 9, 17, 25 and so on: from
      // column 9 it runs to 17. col refers to the state that PutGlyph advances.
      do {
        PutGlyph(glyph::kBlank);
      } while ((col - 1) % 8 != 0);
      return;
    case control::kLineFeed:
    case control::kCarriageReturn:
      LineEnd();
      return;
    case control::kHome:
      row = 1;
      col = 1;
      return;
    case control::kFormFeed:
      for (int r = 0; r < kScrollBottom; ++r) grid_[r].fill(Cell{glyph::kBlank, state_.attribute});
      changed_rows_ |= (std::uint32_t{1} << kScrollBottom) - 1;
      row = 1;
      col = 1;
      return;
    case control::kCursorRight:
      if (col < kColumns) {
        ++col;
      } else if (row <= 23) {
        ++row;
        col = 1;
      }
      return;
    case control::kCursorLeft:
      // From the pending column the cursor steps back onto column 80, the cell just written.
      if (col > kColumns) {
        col = kColumns;
      } else if (col > 1) {
        --col;
      } else if (row >= 2 && row <= kScrollBottom) {
        --row;
        col = kColumns;
      }
      return;
    case control::kCursorUp:
      if (row >= 2 && row <= kScrollBottom) --row;
      return;
    case control::kCursorDown:
      if (row <= 23) ++row;
      return;
    default:
      PutGlyph(byte);
  }
}

void Console::PrintText(const Text& text) {
  const int n = static_cast<int>(text.size());
  // A text that does not fit in the rest of the row starts on the next one instead of being split.
  // At column 75 six cells are left, so 7 bytes move down. Control bytes count too. At column 1 a
  // long text stays and wraps in PutGlyph.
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
    // The grid must be shown before sleeping, or the user would be asked for a key on an outdated
    // screen.
    Present();
    keyboard_.WaitForInput(std::nullopt);
  }
}

void Console::Pause(Duration d) {
  Present();
  clock_.Pause(d);
}

void Console::Present() {
  // The marks go first because Display expects them before the grid they describe.
  display_.RowsChanged(changed_rows_);
  changed_rows_ = 0;
  display_.Present(grid_, state_.row, std::min(state_.column, kColumns));
}

void Console::WriteTeletype(const Text& text) {
  display_.Teletype(text);
  auto& row = state_.row;
  auto& col = state_.column;
  // Teletype output has no pending column, so 81 becomes 80 here and a full row wraps at once
  // below.
  col = std::min(col, kColumns);
  const auto line_feed = [&] {
    if (row < kRows) {
      ++row;
    } else {
      // Moves all 25 rows, unlike ScrollRows as LineEnd uses it. The last row still holds its old
      // cells afterwards, which is where its colours come from.
      std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
      // the new bottom row keeps the colours of the row that scrolled up
      for (auto& cell : grid_[kRows - 1]) cell.glyph = glyph::kBlank;
      changed_rows_ = kAllRows;
    }
  };
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == control::kCarriageReturn) {
      col = 1;
    } else if (byte == control::kLineFeed) {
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
