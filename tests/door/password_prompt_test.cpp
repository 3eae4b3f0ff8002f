// SPDX-License-Identifier: MIT
#include "door/password_prompt.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/pc_keys.hpp"
#include "files/password_file.hpp"
#include "platform/platform_error.hpp"

namespace dacfg {
namespace {

using std::chrono::seconds;

// "open sesame", hashed by libxcrypt's crypt(3).
const std::string kHash =
    "$y$j9T$Hz5Bv0Ex3/7Pq1mYt8wLc.$5ESnXSLPrVUnabs7o5bizbteb7bIyK0u/lDuHQR7yE/";

// A caller who types a script of keys on virtual time: each NextKey takes
// the next key ('~' lets the limit run out, '^' is the Up arrow, '?' notes
// the line the caller is typing on, as an interruption would show it
// again), and the end of the script is a hang-up.
class ScriptedLine : public CallerLine {
 public:
  explicit ScriptedLine(const std::string& typed) {
    for (const char c : typed) keys_.push_back(Key(c));
  }
  static KeyEvent Key(char c) {
    if (c == '\r') return {key::kEnter, 0};
    if (c == '\b') return {key::kBackspace, 0};
    if (c == '~') return {0, 0xFF};  // the caller waits out the limit
    if (c == '^') return {0, 72};    // the Up arrow, an extended key
    return {static_cast<std::uint8_t>(c), 0};
  }
  void Send(std::string_view text) override { sent += text; }
  std::optional<KeyEvent> NextKey(Duration limit) override {
    while (!keys_.empty() && keys_.front().code == '?') {
      typing_seen.push_back(typing);
      keys_.pop_front();
    }
    if (keys_.empty()) throw TerminationRequested{129};
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    if (key.code == 0 && key.scan == 0xFF) {
      waited += limit;
      return std::nullopt;
    }
    return key;
  }
  void Wait(Duration d) override {
    waits.push_back(d);
    waited += d;
  }

  void TypingOn(std::string_view line) override { typing = line; }

  std::string sent;
  std::string typing;
  std::vector<std::string> typing_seen;
  std::vector<Duration> waits;
  Duration waited{};

 private:
  std::deque<KeyEvent> keys_;
};

TEST(PasswordPrompt, TheRightPasswordLetsInWithAStarPerKeyAndNoEcho) {
  ScriptedLine line("open sesame\r");
  EXPECT_EQ(AskDoorPassword(line, kHash), PasswordAnswer::kRight);
  EXPECT_EQ(line.sent, "\r\nDoor password: ***********\r\n");
  EXPECT_TRUE(line.waits.empty());
}

TEST(PasswordPrompt, BackspaceTakesAKeyBackAndAnExtendedKeyIsNoCharacter) {
  ScriptedLine line("open ^sesamx\bE\be\r");
  EXPECT_EQ(AskDoorPassword(line, kHash), PasswordAnswer::kRight);
  EXPECT_EQ(line.sent, "\r\nDoor password: ***********\b \b*\b \b*\r\n");
  // A Backspace with nothing typed sends nothing.
  ScriptedLine empty("\b\b\r");
  AskDoorPassword(empty, kHash, {.tries = 1, .miss_delay = seconds(1), .key_wait = seconds(60)});
  EXPECT_EQ(empty.sent.find('\b'), std::string::npos) << empty.sent;
}

TEST(PasswordPrompt, TheLineTypedOnIsThePromptWithAStarPerKeyKept) {
  ScriptedLine line("?\b?ab?^\b?c?" + std::string(kLongestPassword, 'x') + "?\rx?\r\r");
  EXPECT_EQ(AskDoorPassword(line, kHash), PasswordAnswer::kWrong);
  const std::string prompt = "Door password: ";
  EXPECT_EQ(line.typing_seen,
            (std::vector<std::string>{prompt, prompt, prompt + "**", prompt + "*", prompt + "**",
                                      prompt + std::string(kLongestPassword, '*'), prompt + "*"}));
  EXPECT_EQ(line.typing, "") << "typed on no more once asked";
}

TEST(PasswordPrompt, ThreeMissesEndItAfterGrowingWaitsAndNothingTypedIsSent) {
  ScriptedLine line("guess1\rhunter2\ropen sesam\r");
  EXPECT_EQ(AskDoorPassword(line, kHash), PasswordAnswer::kWrong);
  EXPECT_EQ(line.waits, (std::vector<Duration>{seconds(1), seconds(2), seconds(3)}));
  for (const char* typed : {"guess", "hunter", "sesam", "1", "2"}) {
    EXPECT_EQ(line.sent.find(typed), std::string::npos) << typed;
  }
  EXPECT_NE(line.sent.find("Wrong password.\r\n"), std::string::npos);
  EXPECT_NE(line.sent.find("Wrong password. Goodbye.\r\n"), std::string::npos);
}

TEST(PasswordPrompt, TheRightPasswordOnALaterTryLetsIn) {
  ScriptedLine line("guess\ropen sesame\r");
  EXPECT_EQ(AskDoorPassword(line, kHash), PasswordAnswer::kRight);
  EXPECT_EQ(line.waits, std::vector<Duration>{seconds(1)});
}

TEST(PasswordPrompt, ACallerWhoTypesNothingGivesUpAndOneWhoHangsUpEndsIt) {
  ScriptedLine idle("ope~");
  EXPECT_EQ(AskDoorPassword(idle, kHash), PasswordAnswer::kNoAnswer);
  EXPECT_EQ(idle.waited, seconds(60));
  ScriptedLine gone("open ses");
  EXPECT_THROW(AskDoorPassword(gone, kHash), TerminationRequested);
}

TEST(PasswordPrompt, KeysPastTheLongestPasswordAreDropped) {
  // The right password, then more keys than a password holds: they are
  // no part of it, and no star shows them.
  ScriptedLine line(std::string(kLongestPassword, 'x') + "yyy\r");
  EXPECT_EQ(AskDoorPassword(line, HashPassword(std::string(kLongestPassword, 'x')),
                            {.tries = 1, .miss_delay = seconds(1), .key_wait = seconds(60)}),
            PasswordAnswer::kRight);
  EXPECT_EQ(std::count(line.sent.begin(), line.sent.end(), '*'),
            static_cast<long>(kLongestPassword));
}

}  // namespace
}  // namespace dacfg
