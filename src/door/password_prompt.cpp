// SPDX-License-Identifier: MIT
#include "door/password_prompt.hpp"

#include <string.h>

#include <array>
#include <string>
#include <string_view>

#include "console/pc_keys.hpp"
#include "files/password_file.hpp"

namespace dacfg {

namespace {

// The keys of one try, wiped when the try is over however it ends.
class TypedPassword {
 public:
  TypedPassword() = default;
  TypedPassword(const TypedPassword&) = delete;
  TypedPassword& operator=(const TypedPassword&) = delete;
  ~TypedPassword() { Wipe(); }

  // False when the password is as long as it may be.
  bool Add(char c) {
    if (length_ == bytes_.size()) return false;
    bytes_[length_++] = c;
    return true;
  }
  // False when there was nothing to take back.
  bool TakeBack() {
    if (length_ == 0) return false;
    bytes_[--length_] = '\0';
    return true;
  }
  std::string_view text() const { return {bytes_.data(), length_}; }
  void Wipe() {
    explicit_bzero(bytes_.data(), bytes_.size());
    length_ = 0;
  }

 private:
  std::array<char, kLongestPassword> bytes_{};
  std::size_t length_ = 0;
};

enum class TryEnd { kEntered, kNoAnswer };

constexpr std::string_view kPrompt = "Door password: ";

// Takes one try's keys into typed, a star for each.
TryEnd TakeTry(CallerLine& line, TypedPassword& typed, Duration key_wait) {
  std::string shown(kPrompt);
  for (;;) {
    line.TypingOn(shown);
    const std::optional<KeyEvent> key = line.NextKey(key_wait);
    if (!key) return TryEnd::kNoAnswer;
    if (key->code == key::kEnter) return TryEnd::kEntered;
    if (key->code == key::kBackspace || key->code == key::kDelete) {
      if (typed.TakeBack()) {
        line.Send("\b \b");
        shown.pop_back();
      }
      continue;
    }
    // A character: every byte from the space up, code page 437's too; no
    // control, no extended key.
    if (key->code >= 0x20 && key->code != 0x7F && typed.Add(static_cast<char>(key->code))) {
      line.Send("*");
      shown += '*';
    }
  }
}

}  // namespace

PasswordAnswer AskDoorPassword(CallerLine& line, const std::string& hash,
                               const PasswordAsking& asking) {
  TypedPassword typed;
  for (int miss = 1; miss <= asking.tries; ++miss) {
    line.Send("\r\n" + std::string(kPrompt));
    const TryEnd end = TakeTry(line, typed, asking.key_wait);
    line.TypingOn("");
    line.Send("\r\n");
    if (end == TryEnd::kNoAnswer) return PasswordAnswer::kNoAnswer;
    const bool right = PasswordMatches(typed.text(), hash);
    typed.Wipe();
    if (right) return PasswordAnswer::kRight;
    line.Send(miss < asking.tries ? "Wrong password.\r\n" : "Wrong password. Goodbye.\r\n");
    line.Wait(asking.miss_delay * miss);
  }
  return PasswordAnswer::kWrong;
}

PasswordAnswer AskDoorPassword(Platform& platform, const std::string& hash,
                               const PasswordAsking& asking) {
  class PlatformLine final : public CallerLine {
   public:
    explicit PlatformLine(Platform& platform) : platform_(platform) {}
    void Send(std::string_view text) override { platform_.Say(text); }
    std::optional<KeyEvent> NextKey(Duration limit) override { return platform_.AwaitKey(limit); }
    void TypingOn(std::string_view shown) override { platform_.TypingOn(shown); }
    void Wait(Duration d) override {
      platform_.Pause(d);
      while (platform_.AwaitKey(Duration::zero())) {
      }
    }

   private:
    Platform& platform_;
  } line(platform);
  const Platform::RawKeys raw(platform);
  // However the asking ends: the keys wiped, and no line typed on.
  struct Done {
    Platform& platform;
    ~Done() {
      platform.WipeTakenKeys();
      platform.TypingOn("");
    }
  } done{platform};
  return AskDoorPassword(line, hash, asking);
}

}  // namespace dacfg
