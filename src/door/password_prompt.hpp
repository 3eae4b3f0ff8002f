// SPDX-License-Identifier: MIT
// The door password, asked on the caller's line after the caller check and
// before the screens: a star for each key and no echo of it, Backspace takes
// one back, Enter ends the try. Three tries, with a longer wait after each
// miss, so that guessing costs time. The keys are kept in one buffer that
// is wiped after each try; nothing typed is ever sent back, logged or put
// in a message.
#pragma once

#include <chrono>
#include <string>

#include "door/caller_line.hpp"
#include "files/password_file.hpp"
#include "platform/platform.hpp"

namespace dacfg {

struct PasswordAsking {
  int tries = 3;
  // The wait after the n-th miss is n times this.
  Duration miss_delay = std::chrono::seconds(1);
  // A caller who types nothing for this long has given up.
  Duration key_wait = std::chrono::seconds(60);
};

enum class PasswordAnswer {
  kRight,
  kWrong,     // every try missed
  kNoAnswer,  // the caller typed nothing for key_wait
};

PasswordAnswer AskDoorPassword(CallerLine& line, const std::string& hash,
                               const PasswordAsking& asking = {});
// The same on the platform's line before its screens start, its keys raw
// and unechoed where it is a terminal.
PasswordAnswer AskDoorPassword(Platform& platform, const std::string& hash,
                               const PasswordAsking& asking = {});

}  // namespace dacfg
