// SPDX-License-Identifier: MIT
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

std::vector<KeyEvent> Decode(std::string_view bytes, Duration later = 1s) {
  KeyDecoder d;
  d.Feed(bytes, Duration::zero());
  std::vector<KeyEvent> keys;
  while (auto k = d.Next(Duration::zero())) keys.push_back(*k);
  while (auto k = d.Next(later)) keys.push_back(*k);
  return keys;
}

KeyEvent Ch(std::uint8_t c) { return KeyEvent{c, 0}; }
KeyEvent Ext(std::uint8_t s) { return KeyEvent{0, s}; }

struct Case {
  const char* bytes;
  std::vector<KeyEvent> keys;
};

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
  const Case cases[] = {
      {"a", {Ch('a')}},
      {"\r", {Ch(13)}},
      {"\n", {Ch(10)}},    // Ctrl+J
      {"\r\n", {Ch(13)}},  // Enter from a terminal in newline mode
      {"\r\n\n", {Ch(13), Ch(10)}},
      {"\r\r\n", {Ch(13), Ch(13)}},
      {"\n\r", {Ch(10), Ch(13)}},
      {"\x7f", {Ch(8)}},
      {"\x08", {Ch(8)}},
      {"\t", {Ch(9)}},
      {"\x03", {Ch(3)}},
      {"\x1a", {Ch(26)}},
      {"\x1b", {Ch(27)}},
      {"\x1b[A", {Ext(72)}},
      {"\x1bOA", {Ext(72)}},
      {"\x1b[B\x1b[D\x1b[C", {Ext(80), Ext(75), Ext(77)}},
      {"\x1b[H", {Ext(71)}},
      {"\x1b[F", {Ext(79)}},
      {"\x1bOH", {Ext(71)}},
      {"\x1b[1~", {Ext(71)}},  // PuTTY, Linux console
      {"\x1b[4~", {Ext(79)}},
      {"\x1b[7~", {Ext(71)}},  // rxvt
      {"\x1b[8~", {Ext(79)}},
      {"\x1b[5~\x1b[6~", {Ext(73), Ext(81)}},
      {"\x1b[2~\x1b[3~", {Ext(82), Ext(83)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"\x1b[11~\x1b[15~", {Ext(59), Ext(63)}},  // PuTTY F1, F5
      {"\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},    // Linux console F1, F5
      {"\x1b[17~\x1b[21~", {Ext(64), Ext(68)}},
      {"\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
      {"\x1b[1;2P", {Ext(84)}},    // Shift+F1
      {"\x1b[15;5~", {Ext(98)}},   // Ctrl+F5
      {"\x1b[21;3~", {Ext(113)}},  // Alt+F10
      {"\x1b[23;2~\x1b[24;5~\x1b[24;3~", {Ext(135), Ext(138), Ext(140)}},
      {"\x1b[25~", {Ext(84)}},  // Linux console Shift+F1
      {"\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~",
       {Ext(85), Ext(86), Ext(87), Ext(88), Ext(91)}},            // Shift+F2, F3, F4, F5, F8
      {"\x1b[11^\x1b[3^\x1b[13$", {Ext(94), Ext(147), Ext(86)}},  // rxvt Ctrl, Shift
      {"\x1b[2$\x1b[5$x", {Ext(82), Ext(73), Ch('x')}},  // rxvt Shift+Insert, Shift+Page Up
      {"\x1b[Z", {Ext(15)}},                             // Shift+Tab
      {"\x1b[1;5D\x1b[1;5C", {Ext(115), Ext(116)}},
      {"\x1b[1;5H\x1b[1;5F", {Ext(119), Ext(117)}},
      {"\x1b[5;5~\x1b[6;5~", {Ext(132), Ext(118)}},
      {"\x1b[1;2A", {Ext(72)}},  // Shift+Up is Up
      {"\x1bOM", {Ch(13)}},      // keypad Enter
      {"\x1b"
       "a",
       {Ext(30)}},  // Alt+A
      {"\x1bq\x1bM", {Ext(16), Ext(50)}},
      {"\x1b"
       "1\x1b"
       "0\x1b-\x1b=",
       {Ext(120), Ext(129), Ext(130), Ext(131)}},
      {"\x1b\x1b", {Ch(27), Ch(27)}},
      // Alt with a control key is one key, outside the PC key table.
      {"\x1b\r", {Ext(28)}},    // Alt+Enter
      {"\x1b\r\n", {Ext(28)}},  // the same in newline mode
      {"\x1b\x7f", {Ext(14)}},  // Alt+Backspace
      {"\x1b\x08", {Ext(14)}},
      {"\x1b\t", {Ext(165)}},    // Alt+Tab
      {"\x1b\n", {}},            // Alt+Ctrl+J
      {"\x1b\x01x", {Ch('x')}},  // Alt+Ctrl+A, then x
      {"\x1bO", {Ext(24)}},      // Alt+Shift+O: nothing followed within the wait
      {"\x1b[?1;2c", {}},        // a terminal report, not a key
      {"\x1b[<0;3;4M", {}},      // a mouse report
      {"\x1b[99~x", {Ch('x')}},  // unknown key swallowed whole
      {"\xc3\xa9", {Ch(130)}},   // é in UTF-8 is code page 437 byte 130
      {"\xe2\x82\xac", {}},      // € has no code page 437 byte
      // A broken sequence is one key of its own; the byte that broke it is
      // the next key.
      {"\xe9\r", {Ch(13)}},  // Latin-1 é, then Enter
      {"\xf0\r\x1b[A", {Ch(13), Ext(72)}},
      {"\xe9\xe9\r", {Ch(13)}},
      {"\xe2\x82x", {Ch('x')}},
      {"\xc3\x1b", {Ch(27)}},
      {"\x80y", {Ch('y')}},  // a stray continuation byte
      {"\xf8z\xc3\xa9", {Ch('z'), Ch(130)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, CrLfSplitByACutReadIsOneEnter) {
  const auto keys = [](bool continued) {
    KeyDecoder d;
    d.Feed("x\r", 0ms, continued);
    d.Feed("\ny", 0ms);
    std::vector<KeyEvent> out;
    while (auto k = d.Next(0ms)) out.push_back(*k);
    return out;
  };
  // The reader cut the read short: the LF belongs to the CR before it.
  EXPECT_EQ(keys(true), (std::vector<KeyEvent>{Ch('x'), Ch(13), Ch('y')}));
  // Two reads of their own: Enter, then Ctrl+J.
  EXPECT_EQ(keys(false), (std::vector<KeyEvent>{Ch('x'), Ch(13), Ch(10), Ch('y')}));
}

// Wiping the keys taken (a password's) leaves those still to come whole,
// an Escape sequence cut across reads and its arrival times too.
TEST(KeyDecoder, WipingTheDecodedKeysKeepsThePendingOnes) {
  KeyDecoder d;
  d.Feed("pw\rab\x1b[", 0ms);
  for (const KeyEvent k : {Ch('p'), Ch('w'), Ch(13)}) EXPECT_EQ(d.Next(0ms), k);
  d.WipeDecoded();
  EXPECT_EQ(d.PendingBytes(), 4u);
  EXPECT_EQ(d.Next(0ms), Ch('a'));
  d.WipeDecoded();
  d.Feed("A", 1ms);
  std::vector<KeyEvent> out;
  while (auto k = d.Next(1ms)) out.push_back(*k);
  EXPECT_EQ(out, (std::vector<KeyEvent>{Ch('b'), KeyEvent{0, 72}}));
  d.WipeDecoded();
  EXPECT_FALSE(d.HasPendingBytes());
}

TEST(KeyDecoder, LoneEscapeCompletesAfterTheDelay) {
  KeyDecoder d;
  d.Feed("\x1b", 100ms);
  EXPECT_FALSE(d.Next(100ms));
  EXPECT_FALSE(d.Next(149ms));
  EXPECT_EQ(d.TimeUntilComplete(149ms), Duration(1ms));
  EXPECT_EQ(d.Next(150ms), Ch(27));
  EXPECT_FALSE(d.TimeUntilComplete(150ms));
}

TEST(KeyDecoder, AltWithAControlKeyHasNoKeyText) {
  for (const char* bytes : {"\x1b\r", "\x1b\x7f", "\x1b\x08", "\x1b\t", "\x1b\n"}) {
    for (const KeyEvent& key : Decode(bytes)) {
      EXPECT_EQ(KeyTextOf(key), "") << testing::PrintToString(std::string(bytes));
    }
  }
  EXPECT_EQ(KeyTextOf(Decode("\x1bO").at(0)), std::string("\0\x18", 2));
}

TEST(KeyDecoder, TheEscapeWaitIsTheOneGiven) {
  // A Down arrow split by a slow link: 700 ms between its Escape and the rest.
  KeyDecoder slow(true, 800ms);
  slow.Feed("\x1b", 0ms);
  EXPECT_FALSE(slow.Next(700ms));
  EXPECT_EQ(slow.TimeUntilComplete(700ms), Duration(100ms));
  slow.Feed("[B", 700ms);
  EXPECT_EQ(slow.Next(700ms), Ext(80));
  EXPECT_FALSE(slow.Next(2s));

  KeyDecoder quick;  // 50 ms: the same bytes are Escape, then typed text
  quick.Feed("\x1b", 0ms);
  EXPECT_EQ(quick.Next(700ms), Ch(27));
  quick.Feed("[B", 700ms);
  EXPECT_EQ(quick.Next(700ms), Ch('['));
  EXPECT_EQ(quick.Next(700ms), Ch('B'));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder d;
  d.Feed("\x1b[", 0ms);
  EXPECT_FALSE(d.Next(10ms));
  d.Feed("1;5", 20ms);
  EXPECT_FALSE(d.Next(30ms));
  d.Feed("C", 40ms);
  EXPECT_EQ(d.Next(40ms), Ext(116));
  EXPECT_FALSE(d.Next(1s));
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedNotTyped) {
  KeyDecoder d;
  d.Feed("\x1b[1;", 0ms);
  EXPECT_FALSE(d.Next(1s));
  EXPECT_FALSE(d.HasPendingBytes());
}

TEST(KeyDecoder, ALongBurstReadInPiecesGivesEveryKeyInOrder) {
  // Keys of one, two, three and six bytes, read in pieces that split them
  // anywhere, with keys taken between the reads as the terminal does.
  const std::string unit = "x\x1b[Ay\xc3\xa9\x1b[15;5~\r";
  const std::vector<KeyEvent> unit_keys = {Ch('x'), Ext(72), Ch('y'), Ch(130), Ext(98), Ch(13)};
  std::string burst;
  for (int i = 0; i < 100000; ++i) burst += unit;  // 1.7 MB
  KeyDecoder d;
  std::vector<KeyEvent> keys;
  for (std::size_t at = 0; at < burst.size(); at += 4093) {
    d.Feed(std::string_view(burst).substr(at, 4093), 0ms);
    for (int i = 0; i < 1000; ++i) {
      const auto k = d.Next(0ms);
      if (!k) break;
      keys.push_back(*k);
    }
  }
  while (auto k = d.Next(0ms)) keys.push_back(*k);
  ASSERT_EQ(keys.size(), 100000 * unit_keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(keys[i], unit_keys[i % unit_keys.size()]) << "key " << i;
  }
  EXPECT_EQ(d.PendingBytes(), 0u);
}

TEST(KeyDecoder, AnEndlessParameterRunIsNoKey) {
  KeyDecoder d;
  d.Feed("\x1b[" + std::string(100, '1') + "~x", 0ms);
  std::vector<KeyEvent> keys;
  while (auto k = d.Next(0ms)) keys.push_back(*k);
  // The run is swallowed, never typed; what follows it is read again.
  for (const KeyEvent& k : keys) EXPECT_NE(k, Ch('1'));
  EXPECT_EQ(keys.back(), Ch('x'));
}

TEST(KeyDecoder, DatabaseSequences) {
  KeyDecoder d;
  d.AddSequence("\x1b[209~", Ext(71));
  d.Feed("\x1b[209~", 0ms);
  EXPECT_EQ(d.Next(0ms), Ext(71));
}

// Escape judged by when the bytes arrived: an Escape and the key typed after
// it are one Alt key only when they came within the Escape wait of each
// other, however long both then wait in the input.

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

}  // namespace
}  // namespace dacfg
