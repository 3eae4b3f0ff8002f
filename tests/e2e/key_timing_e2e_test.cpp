// SPDX-License-Identifier: MIT
// Keys typed faster than the main menu takes them (one per animation step):
// they queue up in the input, and an Escape stays an Escape when the key
// after it came later than the Escape wait, however long both then wait.
#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {
namespace {

class KeyTimingE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartOptions options;
    options.cwd = dir_.path();
    // The program's own Escape wait, 50 ms.
    options.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    ASSERT_TRUE(term_.Start(options));
    ASSERT_TRUE(WaitForMainScreen(term_));
  }
  // Types each key after the pause before it, as one write each.
  void Type(const std::vector<std::pair<int, std::string_view>>& keys) {
    for (const auto& [pause_ms, bytes] : keys) {
      std::this_thread::sleep_for(milliseconds(pause_ms));
      term_.Send(bytes);
    }
  }
  TempDir dir_;
  PtyHarness term_;
};

TEST_F(KeyTimingE2eTest, RightRightEscapeEnterOpensTheDocumentation) {
  Type({{0, keys::kRight}, {30, keys::kRight}, {30, keys::kEscape}, {60, keys::kEnter}});
  EXPECT_TRUE(term_.WaitForText(10, 24, "The ULTIMATE in On-Line BBS Lists"));
}

TEST_F(KeyTimingE2eTest, EnterTypedAfterTheEscapeWaitIsObeyed) {
  Type({{0, keys::kEscape}, {55, keys::kEnter}});
  EXPECT_TRUE(term_.WaitForText(6, 34, " Site Info "));
}

TEST_F(KeyTimingE2eTest, EscapeAndEnterTogetherAreOneAltKey) {
  term_.Send("\x1b\r");  // Alt+Enter: the menu ignores it
  term_.Pump(milliseconds(300));
  EXPECT_EQ(term_.TextAt(22, 28, static_cast<int>(kConfigurationHint.size())), kConfigurationHint);
  EXPECT_NE(term_.TextAt(6, 34, 11), " Site Info ");
  term_.Send(keys::kEnter);
  EXPECT_TRUE(term_.WaitForText(6, 34, " Site Info "));
}

}  // namespace
}  // namespace dacfg::e2e
