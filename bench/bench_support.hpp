// SPDX-License-Identifier: MIT
// Small stand-ins for the terminal used by the microbenchmarks: a clock that
// never waits, a keyboard that delivers one key after a number of polls, and
// a display that keeps every grid it is shown (the one that feeds a
// ScreenWriter is shared with the tests).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/screen_writer.hpp"
#include "support/writer_display.hpp"

namespace dacfg::bench {

class NoWaitClock : public Clock {
 public:
  void Pause(Duration) override {}
};

// Gives nothing for `quiet_polls` polls, then the key, then nothing again.
class CountdownKeyboard : public Keyboard {
 public:
  void Arm(int quiet_polls, KeyEvent key) {
    left_ = quiet_polls;
    key_ = key;
    armed_ = true;
  }
  std::optional<KeyEvent> TakeKey() override {
    if (!armed_) return std::nullopt;
    if (left_-- > 0) return std::nullopt;
    armed_ = false;
    return key_;
  }
  void WaitForInput(std::optional<Duration>) override {}
  bool IsInteractive() const override { return false; }

 private:
  int left_ = 0;
  KeyEvent key_{};
  bool armed_ = false;
};

using test::WriterDisplay;

// Keeps every grid it is shown; throws Full once it holds `limit` of them.
class FrameRecorder : public Display {
 public:
  struct Full {};
  explicit FrameRecorder(std::size_t limit) : limit_(limit) {}
  void Present(const Grid& grid, int, int) override {
    frames.push_back(grid);
    if (frames.size() >= limit_) throw Full{};
  }
  void Bell() override {}
  std::vector<Grid> frames;

 private:
  std::size_t limit_;
};

// The fewest bytes that can put grid on a freshly cleared terminal with the
// writer's vocabulary: every cell's glyph bytes, plus, for every run of equal
// attributes, the colour sequences that change to it (foreground and/or
// background, as the capabilities spell them). No cursor moves are needed: a
// terminal with automatic margins wraps to the next row by itself.
inline std::size_t FullFrameLowerBound(const Grid& grid, const TerminalCaps& caps) {
  std::size_t bytes = 0;
  int fg = -1;
  int bg = -1;
  int blink = -1;
  for (const auto& row : grid) {
    for (const Cell& cell : row) {
      bytes += caps.glyphs[cell.glyph].size();
      const int want_fg = TerminalColourOf(cell.attr & 15);
      const int want_bg = TerminalColourOf((cell.attr >> 4) & 7);
      const int want_blink = (cell.attr & 128) != 0 ? 1 : 0;
      if (want_blink != blink) {
        // Blink is turned off only by resetting everything.
        if (want_blink == 0 && blink == 1) {
          bytes += caps.sgr0.size();
          fg = bg = -1;
        } else if (want_blink == 1) {
          bytes += caps.blink.size();
        }
        blink = want_blink;
      }
      if (want_fg != fg) bytes += caps.foreground[static_cast<std::size_t>(want_fg)].size();
      if (want_bg != bg) bytes += caps.background[static_cast<std::size_t>(want_bg)].size();
      fg = want_fg;
      bg = want_bg;
    }
  }
  return bytes;
}

}  // namespace dacfg::bench
