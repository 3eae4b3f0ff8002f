// SPDX-License-Identifier: MIT
// The caller's line as a question before the screens sees it: plain text
// out, the next key in with a time limit, and a wait. The platform gives it
// over the caller's connection (password_prompt.hpp); tests give it a
// script.
#pragma once

#include <optional>
#include <string_view>

#include "console/console_io.hpp"

namespace dacfg {

class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Sends plain text: printable ASCII, CR, LF and BS.
  virtual void Send(std::string_view text) = 0;
  // The next key the caller types within `limit`; nothing when it runs
  // out. Throws TerminationRequested when the caller hangs up.
  virtual std::optional<KeyEvent> NextKey(Duration limit) = 0;
  // Sleeps for d; the keys typed meanwhile are dropped.
  virtual void Wait(Duration d) = 0;
  // The line as the caller sees it while typing (the prompt and a star for
  // each key), to be shown again when something else breaks into it; empty
  // once the caller is no longer typing.
  virtual void TypingOn(std::string_view line) = 0;
};

}  // namespace dacfg
