// SPDX-License-Identifier: MIT
// The reader of the keyboard's bytes: what it stamps with their arrival
// time, however it has to cut a flood.
#include "platform/key_input.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.hpp"
#include "platform/key_decoder.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

KeyEvent Ch(std::uint8_t c) { return KeyEvent{c, 0}; }
KeyEvent Ext(std::uint8_t s) { return KeyEvent{0, s}; }

// The reader cuts a flood at kInputBound; the rest is read once the decoder
// has room again, a second later on the reader's clock.
TEST(KeyInput, AKeyCutByTheInputBoundIsStillOneKey) {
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
