// SPDX-License-Identifier: MIT
// The console, the text operations and the line editor under any sequence of
// calls with any arguments.
//
// Checks: a call fails only with "Illegal function call" (or "Overflow"
// from RoundToInteger), and only for arguments out of their range; the
// cursor stays on the screen and the attribute matches the colours; printed
// text without control bytes lands in the cells at the cursor in the current
// attribute; the text operations give results of the lengths their rules
// say; the line editor gives at most one key beyond its field and leaves the
// cursor on the screen.
#include <cmath>
#include <cstdint>
#include <string>

#include "base/text.hpp"
#include "console/line_editor.hpp"
#include "fuzz_support.hpp"

namespace dacfg::fuzz {
namespace {

// These are the bytes PrintText may act on instead of drawing. Any other byte below 32, such as 1
// or 27, still has to land in a cell as its own glyph, because Run checks the cells of text that
// passes this test.
bool HasControlByte(const Text& t) {
  for (const char ch : t) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31)) return true;
  }
  return false;
}

// True when the call threw the expected code, false when it returned. Another code aborts here,
// and any other exception type passes through. Callers compare the result with their own range
// test, so a missing failure is caught as well as a needless one.
template <typename F>
bool Fails(F&& call, ErrorCode expected) {
  try {
    call();
  } catch (const FatalErrorException& e) {
    Require(e.code == expected, "the failure has the message of its rule");
    return true;
  }
  return false;
}

void TextOperations(Input& in) {
  const Text t = in.Bytes(in.Byte());
  // Tripling the signed byte gives -384 to 381, so counts fall below zero and also past the
  // longest text of 255 bytes.
  const int n = static_cast<int>(static_cast<std::int8_t>(in.Byte())) * 3;
  const int start = static_cast<int>(static_cast<std::int8_t>(in.Byte()));
  const auto len = static_cast<int>(t.size());
  switch (in.Byte() % 7) {
    case 0: {
      Text r;
      const bool failed = Fails([&] { r = LeftText(t, n); }, ErrorCode::kIllegalFunctionCall);
      Require(failed == (n < 0), "LeftText fails for a negative count only");
      // substr cuts a count that runs past the end, so 381 on a 10-byte text expects all 10 bytes.
      if (!failed) Require(r == t.substr(0, static_cast<std::size_t>(n)), "LeftText");
      break;
    }
    case 1: {
      Text r;
      const bool failed = Fails([&] { r = MidText(t, start, n); }, ErrorCode::kIllegalFunctionCall);
      Require(failed == (start < 1 || n < 0), "MidText fails for a bad start or count only");
      if (!failed) {
        // The test for a start past the end comes first because substr throws for a position
        // beyond the size: with 3 bytes and start 5 it would be asked for position 4.
        const Text want = start > len ? Text()
                                      : t.substr(static_cast<std::size_t>(start - 1),
                                                 static_cast<std::size_t>(n));
        Require(r == want, "MidText");
      }
      break;
    }
    case 2: {
      const Text r = UpperCase(t);
      Require(r.size() == t.size(), "UpperCase keeps the length");
      for (std::size_t i = 0; i < t.size(); ++i) {
        const char want = (t[i] >= 'a' && t[i] <= 'z') ? static_cast<char>(t[i] - 32) : t[i];
        Require(r[i] == want, "UpperCase changes a to z only");
      }
      break;
    }
    case 3: {
      const Text needle = in.Bytes(in.Byte() % 4);
      const std::size_t found = t.find(needle);
      // Positions count from 1, which leaves 0 for "not found".
      const int want = found == Text::npos ? 0 : static_cast<int>(found) + 1;
      if (needle.empty()) break;  // the rule for an empty needle is the operation's own
      Require(ContainsText(t, needle) == want, "ContainsText is the first occurrence");
      break;
    }
    case 4: {
      Text r;
      const bool failed = Fails([&] { r = Spaces(n); }, ErrorCode::kIllegalFunctionCall);
      Require(failed == (n < 0), "Spaces fails for a negative count only");
      if (!failed) Require(r == Text(static_cast<std::size_t>(n), ' '), "Spaces");
      break;
    }
    case 5: {
      // A 16-bit value times 1.0 to almost 5.0 in steps of 1/64, which gives fractions, exact
      // halves and values well outside 16 bits.
      const double x =
          static_cast<double>(static_cast<std::int16_t>(in.Byte() | (in.Byte() << 8))) *
          (1.0 + in.Byte() / 64.0);
      std::int16_t r = 0;
      const bool failed = Fails([&] { r = RoundToInteger(x); }, ErrorCode::kOverflow);
      // Halves go to the even neighbour in the default rounding mode: 21845 * 1.5 = 32767.5
      // becomes 32768 and must overflow, while -32767.5 becomes -32768 and still fits.
      const double nearest = std::nearbyint(x);
      Require(failed == (nearest < -32768.0 || nearest > 32767.0),
              "RoundToInteger overflows outside a 16-bit integer only");
      if (!failed) Require(r == static_cast<std::int16_t>(nearest), "RoundToInteger");
      break;
    }
    default: {
      const Text r = Join(t, t);
      Require(r.size() == 2 * t.size(), "Join");
      Require(TextLength(r) == static_cast<int>(r.size()), "TextLength");
    }
  }
}

// One console serves the whole input, so each call starts from the cursor, colours and screen the
// earlier ones left. If the bytes run out inside a step, it finishes with zeros.
void Run(Input& in) {
  test::Headless h;
  Console& console = h.console;
  int steps = 0;
  while (!in.Empty() && ++steps < 200) {
    switch (in.Byte() % 8) {
      case 0: {
        const int fg = in.Int(-2, 33);
        const int bg = in.Int(-2, 17);
        const int border = in.Int(-2, 17);
        const bool bad = fg < 0 || fg > 31 || bg < 0 || bg > 15 || border < 0 || border > 15;
        Require(Fails([&] { console.SetColours(fg, bg, border); },
                      ErrorCode::kIllegalFunctionCall) == bad,
                "SetColours fails for colours out of range only");
        break;
      }
      case 1: {
        const int row = in.Int(-1, 27);
        const int column = in.Int(-1, 82);
        const bool bad = row < 1 || row > kRows || column < 1 || column > kColumns;
        Require(
            Fails([&] { console.MoveCursor(row, column); }, ErrorCode::kIllegalFunctionCall) == bad,
            "MoveCursor fails off the screen only");
        break;
      }
      case 2: {
        const Text t = in.Bytes(in.Byte() % 100);
        // A copy from before the print, since the checks below need the old cursor and attribute.
        const ConsoleState s = console.state();
        console.PrintText(t);
        const int n = static_cast<int>(t.size());
        // From column 70, 11 bytes fit: they fill columns 70 to 80 and leave the cursor at 81, the
        // resting place RequireConsoleSane allows. Longer text, and rows below 23, get only that
        // general check.
        const bool fits = s.column == 1 ? n <= kColumns : n <= 81 - s.column;
        if (!HasControlByte(t) && fits && s.row <= 23) {
          for (int i = 0; i < n; ++i) {
            Require(
                console.At(s.row, s.column + i) ==
                    Cell{static_cast<std::uint8_t>(t[static_cast<std::size_t>(i)]), s.attribute},
                "printed bytes land at the cursor in its colours");
          }
          Require(console.state().row == s.row && console.state().column == s.column + n,
                  "the cursor follows the text");
        }
        break;
      }
      case 3:
        console.PrintLine(in.Bytes(in.Byte() % 100));
        break;
      case 4:
        console.ClearScreen();
        Require(console.state().row == 1 && console.state().column == 1, "clear homes");
        break;
      case 5:
        console.WriteTeletype(in.Bytes(in.Byte() % 100));
        break;
      case 6: {
        const int row = in.Int(1, kRows);
        const int column = in.Int(1, kColumns);
        // Keeps the field on its row: with 80 columns, a start at column 75 allows a width of 6 at
        // most.
        const int width = in.Int(1, kColumns + 1 - column);
        // Up to width + 1 bytes, so the edit can also start with text one byte longer than its
        // field.
        const Text initial = in.Bytes(in.Byte() % (width + 2));
        // The keys of this edit, then Enter.
        const int keys = in.Byte() % 16;
        for (int k = 0; k < keys; ++k) {
          const std::uint8_t b = in.Byte();
          if (b < 4) {
            h.keyboard.Type(test::kBackspace);
          } else if (b < 8) {
            h.keyboard.Queue(KeyEvent{0, in.Byte()});
          } else if (b != 13) {
            // Byte 13 is skipped so that the Enter queued after the loop is the one that ends the
            // edit; an earlier one could leave keys queued for the next edit.
            h.keyboard.Queue(KeyEvent{b, 0});
          }
        }
        h.keyboard.Type(test::kEnter);
        const Text result = LineEditor(console, initial, row, column, in.Int(0, 31), width);
        Require(result.size() <=
                    std::max<std::size_t>(initial.size(), static_cast<std::size_t>(width) + 1),
                "the edit holds at most one key beyond its field");
        break;
      }
      default:
        TextOperations(in);
    }
    // Runs after refused calls too, so a rejected colour or cursor move must also leave the state
    // consistent.
    RequireConsoleSane(console);
  }
}

}  // namespace
}  // namespace dacfg::fuzz

// An exception thrown outside Fails is not caught here and ends the run, so PrintText, PrintLine,
// ClearScreen, WriteTeletype and LineEditor may not fail for any input Run gives them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
