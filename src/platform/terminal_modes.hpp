// SPDX-License-Identifier: MIT
// The modes of the terminal the keys come from, as the program found them:
// made raw while the program runs (every key as it is typed, nothing echoed,
// no signal from a key) and put back at the end, also from inside a fault of
// the program's own (signals.hpp).
#pragma once

#include <termios.h>

#include <optional>

namespace dacfg {

class TerminalModes {
 public:
  // Takes the modes of terminal fd as they are now; false (errno set) when
  // fd is no terminal or its modes cannot be read.
  bool Take(int fd);
  // Raw (on) or as found (off); nothing when no modes were taken.
  void Raw(bool on) const;

 private:
  std::optional<termios> found_;
  int fd_ = -1;
};

}  // namespace dacfg
