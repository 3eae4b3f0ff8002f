// SPDX-License-Identifier: MIT
#include "platform/terminal_modes.hpp"

#include <unistd.h>

#include "platform/signals.hpp"

namespace dacfg {

// Keeps one saved copy of a terminal's modes and switches between it and a raw variant; a failed
// Take changes no member, so Raw does nothing until one has succeeded.
bool TerminalModes::Take(int fd) {
  termios modes{};
  if (isatty(fd) == 0 || tcgetattr(fd, &modes) != 0) return false;
  found_ = modes;
  fd_ = fd;
  KeepModesForFault(fd, modes);
  return true;
}

void TerminalModes::Raw(bool on) const {
  if (!found_) return;
  if (!on) {
    tcsetattr(fd_, TCSANOW, &*found_);
    return;
  }
  termios raw = *found_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSADRAIN lets output already written leave under the old modes before OPOST goes off.
  tcsetattr(fd_, TCSADRAIN, &raw);
}

}  // namespace dacfg
