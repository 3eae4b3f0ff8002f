// SPDX-License-Identifier: MIT
#include "platform/line_pacing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/scratch_files.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

TEST(LinePacing, AnUnaskedUpdateWaitsWhileTheSocketHoldsWhatWentBefore) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const LinePacing pacing(fds[0]);
  EXPECT_TRUE(pacing.MaySendUnasked(0ms));
  const std::string frame(33, 'x');
  ASSERT_EQ(write(fds[0], frame.data(), frame.size()), 33);
  EXPECT_GT(pacing.Queued().value_or(0), 0u);
  EXPECT_FALSE(pacing.MaySendUnasked(0ms)) << "the line has not taken the last frame";
  EXPECT_EQ(pacing.NextLook(0ms), LinePacing::kQueueLook);
  char taken[64];
  ASSERT_EQ(read(fds[1], taken, sizeof taken), 33);
  EXPECT_TRUE(pacing.MaySendUnasked(0ms));
  close(fds[0]);
  close(fds[1]);
}

TEST(LinePacing, APipeCountsWhatItsReaderHasNotTaken) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const LinePacing pacing(fds[1]);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  EXPECT_EQ(pacing.Queued(), 3u);
  EXPECT_FALSE(pacing.MaySendUnasked(0ms));
  close(fds[0]);
  close(fds[1]);
}

TEST(LinePacing, WhereNoQueueIsCountedOnlyTheLinesSpeedPaces) {
  test::TempDirectory dir;
  const int file = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  const LinePacing unpaced(file);
  EXPECT_EQ(unpaced.Queued(), std::nullopt);
  EXPECT_TRUE(unpaced.MaySendUnasked(0ms));
  close(file);
}

TEST(LinePacing, UnaskedUpdatesKeepWithinHalfTheLine) {
  // 2400 baud: 240 bytes a second. A frame of 24 bytes is 100 ms on the
  // line; the next may go 100 ms after it has gone.
  LinePacing pacing(-1, 240);
  pacing.Sent(24, 0ms, true);
  EXPECT_FALSE(pacing.MaySendUnasked(150ms));
  EXPECT_EQ(pacing.NextLook(150ms), Duration(50ms));
  EXPECT_TRUE(pacing.MaySendUnasked(200ms));
  // An animation offering a 33-byte step every 10 ms for a minute gets at
  // most half the line.
  LinePacing minute(-1, 240);
  std::size_t sent = 0;
  for (Duration now = 0ms; now < 60s; now += 10ms) {
    if (!minute.MaySendUnasked(now)) continue;
    minute.Sent(33, now, true);
    sent += 33;
  }
  EXPECT_LE(sent, 240 * 60 / 2 + 33);
  EXPECT_GE(sent, 240 * 60 / 2 * 9 / 10) << "and uses most of it (steps come every 10 ms)";
}

TEST(LinePacing, AfterAnAnswerTheAnimationWaitsOnlyForItToGo) {
  LinePacing pacing(-1, 240);
  pacing.Sent(240, 0ms, false);  // an answer of one second on the line
  EXPECT_FALSE(pacing.MaySendUnasked(999ms));
  EXPECT_TRUE(pacing.MaySendUnasked(1000ms));
}

}  // namespace
}  // namespace dacfg
