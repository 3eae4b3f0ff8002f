// SPDX-License-Identifier: MIT
// A console without a terminal: scripted keys, virtual time and a display that
// keeps what it was shown, so tests can drive any screen and look at every
// frame without waiting.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/pc_keys.hpp"

namespace dacfg::test {

// Thrown when a screen waits for a key that the script does not hold, or
// when virtual time runs past the deadline: a test can never hang.
struct ScriptExhausted {};

class VirtualClock : public Clock {
 public:
  void Pause(Duration d) override;
  Duration now{};
  Duration deadline = std::chrono::hours(1);
  void Advance(Duration d);
};

class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(VirtualClock& clock) : clock_(clock) {}
  // Queues a key text: one character, or NUL and a scan code.
  void Type(const Text& key_text);
  // Queues each byte of text as its own key.
  void TypeText(const Text& text);
  void Queue(KeyEvent key, Duration at = Duration::zero());
  std::size_t Waiting() const { return keys_.size(); }

  std::optional<KeyEvent> TakeKey() override;
  void WaitForInput(std::optional<Duration> limit) override;
  bool IsInteractive() const override { return interactive; }
  bool interactive = false;
  int polls = 0;

 private:
  struct Timed {
    Duration at;
    KeyEvent key;
  };
  VirtualClock& clock_;
  std::deque<Timed> keys_;
};

class RecordingDisplay : public Display {
 public:
  void Present(const Grid& grid, int cursor_row, int cursor_column) override;
  void Bell() override { ++bells; }
  bool record_frames = false;
  std::vector<Grid> frames;
  std::vector<Duration> frame_times;
  const VirtualClock* clock = nullptr;
  int presents = 0;
  int bells = 0;
  Grid last{};
};

// A console with scripted keys, virtual time and a recording display.
struct Headless {
  Headless() { display.clock = &clock; }
  VirtualClock clock;
  ScriptedKeyboard keyboard{clock};
  RecordingDisplay display;
  Console console{display, keyboard, clock};
};

// Key texts the tests type.
inline const Text kUp{keytext::kUp};
inline const Text kDown{keytext::kDown};
inline const Text kLeft{keytext::kLeft};
inline const Text kRight{keytext::kRight};
inline const Text kEnter{keytext::kEnter};
inline const Text kEscape{keytext::kEscape};
inline const Text kBackspace{keytext::kBackspace};

// The glyphs of row (1-based), columns from..to, as UTF-8.
std::string RowGlyphs(const Grid& grid, int row, int from = 1, int to = kColumns);
// The attribute of every cell of row, columns from..to.
std::vector<std::uint8_t> RowAttrs(const Grid& grid, int row, int from = 1, int to = kColumns);
// True when every cell of row from..to has attribute attr.
bool AllAttr(const Grid& grid, int row, int from, int to, std::uint8_t attr);

}  // namespace dacfg::test
