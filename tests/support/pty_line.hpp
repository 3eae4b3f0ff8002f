// SPDX-License-Identifier: MIT
// A pseudo-terminal line at a given speed: the terminal library pads for the
// speed of the line it is loaded for.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace dacfg::test {

class PtyLine {
 public:
  explicit PtyLine(speed_t speed = B38400) {
    if (openpty(&controller_, &line_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty";
      return;
    }
    termios modes{};
    tcgetattr(line_, &modes);
    cfsetospeed(&modes, speed);
    cfsetispeed(&modes, speed);
    tcsetattr(line_, TCSANOW, &modes);
  }
  ~PtyLine() {
    if (line_ >= 0) close(line_);
    if (controller_ >= 0) close(controller_);
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  int fd() const { return line_; }

 private:
  int controller_ = -1;
  int line_ = -1;
};

}  // namespace dacfg::test
