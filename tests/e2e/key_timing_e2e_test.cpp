// SPDX-License-Identifier: MIT
// Keys typed faster than the main menu takes them (one per animation step):
// they queue up in the input, and an Escape stays an Escape when the key
// after it came later than the Escape wait, however long both then wait.
// The key after an Escape comes well after the wait (kAfterTheWait): the
// program stamps bytes when it reads them, and on a busy machine it may read
// an Escape late, so a pause only just over the wait would test the
// scheduler. Where the wait ends exactly is the decoder's unit test.
#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

// Far past the program's 50 ms Escape wait.
constexpr int kAfterTheWait = 400;

class KeyTimingE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's own Escape wait, 50 ms.
    ASSERT_TRUE(term_.StartInMainScreen(
        {.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}}));
  }
  // Types each key after the pause before it, as one write each.
  void Type(const std::vector<std::pair<int, std::string_view>>& keys) {
    for (const auto& [pause_ms, bytes] : keys) {
      std::this_thread::sleep_for(milliseconds(pause_ms));
      term_.Send(bytes);
    }
  }
  StartedProgram term_;
};

TEST_F(KeyTimingE2eTest, RightRightEscapeEnterOpensTheDocumentation) {
  Type({{0, keys::kRight}, {30, keys::kRight}, {30, keys::kEscape}, {kAfterTheWait, keys::kEnter}});
  EXPECT_TRUE(term_.WaitForText(10, 24, "The ULTIMATE in On-Line BBS Lists"));
}

TEST_F(KeyTimingE2eTest, EnterTypedAfterTheEscapeWaitIsObeyed) {
  Type({{0, keys::kEscape}, {kAfterTheWait, keys::kEnter}});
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

// A key whose bytes straddle the 4 KiB the program reads ahead of the
// decoder: the first part is read at once, the rest only once the keys
// before it are decoded, and still makes the key with it. A short Escape
// wait makes a late stamp on the rest show as Escape and typed letters.
class InputBoundE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(term_.StartInMainScreen(
        {.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "ESCDELAY=20"}}));
    ASSERT_TRUE(OpenNodeSetup(term_));
  }
  StartedProgram term_;
};

constexpr std::size_t kBound = 4096;

TEST_F(InputBoundE2eTest, ADownWhoseEscapeIsByte4096SelectsTheNextLine) {
  // To the main menu and back to Node Setup, keys the screen ignores, then
  // Down: its Escape is byte 4096 of the one write.
  std::string typed = "8\rMKMKMKM\r";
  typed += std::string(kBound - 1 - typed.size(), 'x');
  typed += keys::kDown;
  ASSERT_EQ(typed.find('\x1b'), kBound - 1);
  term_.Send(typed);
  ASSERT_TRUE(term_.WaitForText(22, 16, "X-Modem Send Command line (IE: DSZ port 2 sx %1)"));
  term_.Settle();
  EXPECT_EQ(term_.TextAt(6, 33, 14), " Node 1 Setup ") << "not back at the main menu";
  EXPECT_EQ(term_.TextAt(22, 16, 9), "X-Modem S");
  EXPECT_EQ(ReadFile(term_.File("Node.cfg")), "") << "nothing edited";
}

TEST_F(InputBoundE2eTest, ADownWhoseEscapeIsByte4096IsOneKeyInAField) {
  // The same way round the main menu, then the X-modem send line opened,
  // typed and erased again and again, then y, Down (Escape at byte 4096) and
  // Enter: the field keeps y, NUL, P.
  std::string typed = "8\rMKMKMKM\r2\r";
  while (typed.size() + 2 < kBound - 1) typed += "x\x7f";
  typed += std::string(kBound - 1 - typed.size(), 'y');
  typed += keys::kDown;
  typed += keys::kEnter;
  ASSERT_EQ(typed.find('\x1b'), kBound - 1);
  term_.Send(typed);
  ASSERT_TRUE(term_.WaitForText(22, 16, "Y-Modem Send Command line"));
  const std::string node1 =
      std::string(42, '\0') + test::Counted(std::string("y\0P", 3), 40) + std::string(5 * 42, '\0');
  EXPECT_EQ(ReadFile(term_.File("Node.cfg")), node1);
}

}  // namespace
}  // namespace dacfg::e2e
