// SPDX-License-Identifier: MIT
// Escape judged by when the bytes arrived: an Escape and the key typed after
// it are one Alt key only when they came within the Escape wait of each
// other, however long both then wait in the input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "console/console.hpp"
#include "platform/key_decoder.hpp"
#include "platform/key_input.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

KeyEvent Ch(std::uint8_t c) { return KeyEvent{c, 0}; }
KeyEvent Ext(std::uint8_t s) { return KeyEvent{0, s}; }

struct Typed {
  Duration at;
  std::string bytes;
};

// The keys a decoder gives when the bytes arrive at their times and the
// keys are taken only at the given times (as a prompt takes one key per
// animation step), one key each time.
std::vector<KeyEvent> TakeAt(const std::vector<Typed>& typed, const std::vector<Duration>& takes) {
  KeyDecoder d;
  std::vector<KeyEvent> keys;
  std::size_t next = 0;
  for (const Duration now : takes) {
    while (next < typed.size() && typed[next].at <= now) {
      d.Feed(typed[next].bytes, typed[next].at);
      ++next;
    }
    if (auto k = d.Next(now)) keys.push_back(*k);
  }
  return keys;
}

TEST(KeyTiming, EscapeAndAKeyTypedLaterStayTwoKeysWhenTheyWaitTogether) {
  const std::vector<Duration> late = {500ms, 510ms, 520ms};
  // 55 ms apart, both taken long after: Escape, then Enter.
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {55ms, "\r"}}, late), (std::vector{Ch(27), Ch(13)}));
  // Exactly the wait apart: two keys.
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {50ms, "x"}}, late), (std::vector{Ch(27), Ch('x')}));
  // Within the wait: one Alt key (Alt+Enter has no key text; Alt+X is 45).
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {30ms, "\r"}}, late), (std::vector{Ext(28)}));
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {49ms, "x"}}, late), (std::vector{Ext(45)}));
  // A cursor key whose bytes came within the wait is one key.
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {20ms, "[A"}}, late), (std::vector{Ext(72)}));
  // The part of a sequence that came in time is dropped; what came after the
  // wait is typed.
  EXPECT_EQ(TakeAt({{0ms, "\x1b["}, {80ms, "Az"}}, late), (std::vector{Ch('A'), Ch('z')}));
  // Escape, Escape 100 ms apart, then a letter at once: Escape, Alt+Q.
  EXPECT_EQ(TakeAt({{0ms, "\x1b"}, {100ms, "\x1bq"}}, late), (std::vector{Ch(27), Ext(16)}));
}

TEST(KeyTiming, AFastTypistsQueueKeepsEveryKey) {
  // Right, Right, Escape, Enter 30, 30 and 60 ms apart, taken one per
  // 60 ms step.
  const std::vector<Typed> typed = {
      {0ms, "\x1b[C"}, {30ms, "\x1b[C"}, {60ms, "\x1b"}, {120ms, "\r"}};
  const std::vector<Duration> steps = {60ms, 120ms, 180ms, 240ms, 300ms};
  EXPECT_EQ(TakeAt(typed, steps), (std::vector{Ext(77), Ext(77), Ch(27), Ch(13)}));
}

TEST(KeyTiming, AnEscapeStillWaitsForTheRestOfItsSequence) {
  KeyDecoder d;
  d.Feed("\x1b", 0ms);
  EXPECT_FALSE(d.Next(10ms));
  EXPECT_EQ(d.TimeUntilComplete(10ms), Duration(40ms));
  d.Feed("[B", 40ms);
  EXPECT_EQ(d.Next(40ms), Ext(80));
  // An Escape at the back of a backlog waits from its own arrival.
  d.Feed("ab\x1b", 100ms);
  EXPECT_EQ(d.Next(300ms), Ch('a'));
  EXPECT_EQ(d.Next(300ms), Ch('b'));
  EXPECT_EQ(d.Next(300ms), Ch(27));
  EXPECT_FALSE(d.HasPendingBytes());
}

// The reader cuts a flood at kInputBound; the rest is read once the decoder
// has room again, a second later on the reader's clock.
TEST(KeyTiming, AKeyCutByTheInputBoundIsStillOneKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Duration now = 0ms;
  KeyInput input(fds[0], [&] { return now; });
  KeyDecoder d;
  const std::string flood = std::string(kInputBound - 1, 'x') + "\x1b[B";
  ASSERT_EQ(write(fds[1], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  ASSERT_EQ(input.Read(d), InputState::kOpen);
  EXPECT_EQ(d.PendingBytes(), kInputBound);
  now = 1000ms;
  for (std::size_t i = 0; i < kInputBound - 1; ++i) {
    ASSERT_EQ(d.Next(now), Ch('x'));
    if (i % 256 == 0) {
      ASSERT_EQ(input.Read(d), InputState::kOpen);
    }
  }
  EXPECT_EQ(d.Next(now), Ext(80)) << "Down, not Escape and typed letters";
  // All was read: a key typed later is stamped when it is read.
  ASSERT_EQ(input.Read(d), InputState::kOpen);
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  ASSERT_EQ(input.Read(d), InputState::kOpen);
  now = 1030ms;
  EXPECT_FALSE(d.Next(now)) << "the Escape still waits for the rest of its key";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace dacfg
