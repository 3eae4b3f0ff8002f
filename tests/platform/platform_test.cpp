// SPDX-License-Identifier: MIT
// The platform over a scripted link: the keys a caller typed before the line
// hung up are all taken, and only then does the program end as on a hang-up;
// a link that cannot tell the screen's size gets it asked.
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/ansi_bbs.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

// What the link was given, and whether the other end still takes output.
struct Line {
  std::string sent;
  int sends = 0;
  bool takes_output = true;
};

// Keys from a pipe; output into a Line.
class ScriptedLink final : public Link {
 public:
  ScriptedLink(int input, Line& line, std::optional<ScreenSize> window)
      : connection_(input, -1), input_(input), line_(line), window_(window) {}
  const Connection& connection() const override { return connection_; }
  InputState Read(KeyDecoder& decoder) override { return input_.Read(decoder); }
  bool Send(std::string_view bytes) override {
    ++line_.sends;
    if (line_.takes_output) line_.sent += bytes;
    return line_.takes_output;
  }
  void SendLast(std::string_view bytes) override { line_.sent += bytes; }
  std::optional<ScreenSize> WindowSize() override { return window_; }

 private:
  Connection connection_;
  KeyInput input_;
  Line& line_;
  std::optional<ScreenSize> window_;
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(keys_), 0); }
  void TearDown() override {
    close(keys_[0]);
    if (keys_[1] >= 0) close(keys_[1]);
  }
  std::unique_ptr<Platform> Open(std::optional<ScreenSize> window = ScreenSize{kRows, kColumns}) {
    PlatformParts parts;
    parts.link = std::make_unique<ScriptedLink>(keys_[0], line_, window);
    parts.decoder = KeyDecoder(false, 20ms);
    parts.decoder.ReadCursorReports();
    parts.caps = AnsiBbsCaps();
    return std::make_unique<Platform>(std::move(parts));
  }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    close(keys_[1]);
    keys_[1] = -1;
  }

  int keys_[2] = {-1, -1};
  Line line_;
};

KeyEvent Ch(std::uint8_t c) { return KeyEvent{c, 0}; }

// The keys the program takes as a screen takes them (each key answered with
// a present; a wait when none is there), until the platform ends it; the
// status it ends with.
struct Taken {
  std::vector<KeyEvent> keys;
  int status = 0;
};
Taken TakeUntilTheEnd(Platform& platform) {
  Taken taken;
  const Grid grid{};
  try {
    for (;;) {
      const std::optional<KeyEvent> key = platform.TakeKey();
      if (key) taken.keys.push_back(*key);
      platform.Present(grid, 1, 1);
      if (!key) platform.WaitForInput(std::nullopt);
    }
  } catch (const TerminationRequested& t) {
    taken.status = t.status;
  }
  return taken;
}

TEST_F(PlatformTest, KeysThatCameWithTheEndOfInputAreTakenFirst) {
  const auto platform = Open();
  platform->Start();
  // The keys and the end of input wait together; the last Escape is judged
  // by its wait, as nothing follows it.
  Type("ab\r\x1b");
  EndInput();
  const Taken taken = TakeUntilTheEnd(*platform);
  EXPECT_EQ(taken.keys, (std::vector{Ch('a'), Ch('b'), Ch('\r'), Ch(27)}));
  EXPECT_EQ(taken.status, 129);
}

TEST_F(PlatformTest, KeysReadBeforeTheOutputWasLostAreTakenAndNothingMoreIsSent) {
  const auto platform = Open();
  platform->Start();
  Type("xy");
  line_.takes_output = false;
  const Taken taken = TakeUntilTheEnd(*platform);
  EXPECT_EQ(taken.keys, (std::vector{Ch('x'), Ch('y')}));
  EXPECT_EQ(taken.status, 129);
  EXPECT_EQ(line_.sends, 2) << "the start, then the first screen, which the other end did not "
                               "take; nothing after it";
}

TEST_F(PlatformTest, AScreenWhoseSizeIsUnknownIsAskedAndTheKeysTypedMeanwhileWait) {
  const auto platform = Open(std::nullopt);
  Type("k1\x1b[30;100R");  // two keys, then the answer
  platform->Start();
  EXPECT_NE(line_.sent.find(kSizeQuestion), std::string::npos);
  EndInput();
  const Taken taken = TakeUntilTheEnd(*platform);
  EXPECT_EQ(taken.keys, (std::vector{Ch('k'), Ch('1')})) << "the answer is no key";
  EXPECT_EQ(taken.status, 129);
}

// SIGHUP is kept for the rest of the process: the case runs in a child.
TEST_F(PlatformTest, KeysThatCameWithAHangUpSignalAreTakenFirst) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto platform = Open();
    platform->Start();
    Type("ok");
    raise(SIGHUP);
    const Taken taken = TakeUntilTheEnd(*platform);
    const bool as_expected = taken.keys == std::vector{Ch('o'), Ch('k')} && taken.status == 129;
    _exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not both keys, or not ended as on a hang-up";
}

}  // namespace
}  // namespace dacfg
