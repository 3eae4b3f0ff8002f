// SPDX-License-Identifier: MIT
#include "support/headless.hpp"

#include "base/cp437.hpp"

namespace dacfg::test {

// Runs screens on virtual time: keys sit in a queue with the time each falls due, and a wait moves
// the clock straight there instead of sleeping. Time moves through Advance, which throws
// ScriptExhausted once now is past the deadline; landing exactly on it is still allowed. Presented
// grids are kept, and the row helpers read glyphs and attributes back from them.
void VirtualClock::Advance(Duration d) {
  now += d;
  if (now > deadline) throw ScriptExhausted{};
}

void VirtualClock::Pause(Duration d) { Advance(d); }

void ScriptedKeyboard::Type(const Text& key_text) {
  if (key_text.size() == 2 && key_text[0] == '\0') {
    Queue(KeyEvent{0, static_cast<std::uint8_t>(key_text[1])});
  } else {
    for (const char c : key_text) Queue(KeyEvent{static_cast<std::uint8_t>(c), 0});
  }
}

void ScriptedKeyboard::TypeText(const Text& text) {
  for (const char c : text) Queue(KeyEvent{static_cast<std::uint8_t>(c), 0});
}

void ScriptedKeyboard::Queue(KeyEvent key, Duration at) { keys_.push_back({at, key}); }

std::optional<KeyEvent> ScriptedKeyboard::TakeKey() {
  ++polls;
  // Only the front key is looked at, so a key queued behind one due later waits for it, even when
  // its own time has come.
  if (keys_.empty() || keys_.front().at > clock_.now) return std::nullopt;
  const KeyEvent key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void ScriptedKeyboard::WaitForInput(std::optional<Duration> limit) {
  if (keys_.empty()) {
    if (!limit) throw ScriptExhausted{};
    clock_.Advance(*limit);
    return;
  }
  const Duration due = keys_.front().at;
  if (due <= clock_.now) return;
  const Duration wait = due - clock_.now;
  // With a key due in 500 ms and a limit of 200 ms, the clock moves 200 ms and the key stays
  // queued.
  clock_.Advance(limit && *limit < wait ? *limit : wait);
}

void RecordingDisplay::Present(const Grid& grid, int, int) {
  ++presents;
  last = grid;
  if (record_frames) {
    frames.push_back(grid);
    frame_times.push_back(clock ? clock->now : Duration::zero());
  }
}

std::string RowGlyphs(const Grid& grid, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += kCp437Utf8[grid[row - 1][c - 1].glyph];
  return out;
}

std::vector<std::uint8_t> RowAttrs(const Grid& grid, int row, int from, int to) {
  std::vector<std::uint8_t> out;
  for (int c = from; c <= to; ++c) out.push_back(grid[row - 1][c - 1].attr);
  return out;
}

bool AllAttr(const Grid& grid, int row, int from, int to, std::uint8_t attr) {
  for (int c = from; c <= to; ++c) {
    if (grid[row - 1][c - 1].attr != attr) return false;
  }
  return true;
}

}  // namespace dacfg::test
