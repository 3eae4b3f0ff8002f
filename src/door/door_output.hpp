// SPDX-License-Identifier: MIT
// Output to a BBS caller: standard output as the BBS hands it to a door (a
// socket, a pipe, a pseudo-terminal or a file), written without ever
// blocking, so that a caller who stops reading cannot hold the program.
//
// A socket is written with send(2) and MSG_DONTWAIT | MSG_NOSIGNAL; a pipe
// or a terminal is opened again, non-blocking, as a file description of the
// program's own (the one the BBS shares stays as it was); a regular file is
// written as it is.
#pragma once

#include <functional>
#include <string_view>

#include "console/console_io.hpp"

namespace dacfg {

class DoorOutput {
 public:
  explicit DoorOutput(int fd);
  ~DoorOutput();
  DoorOutput(const DoorOutput&) = delete;
  DoorOutput& operator=(const DoorOutput&) = delete;

  // Writes all of bytes. While the caller takes nothing it waits, at most
  // deadline in all, and calls on_wake whenever wake_fd becomes readable (it
  // must drain wake_fd; it may throw). False when the caller hung up (EPIPE,
  // ECONNRESET, any other write error) or the deadline passed.
  bool Write(std::string_view bytes, Duration deadline, int wake_fd,
             const std::function<void()>& on_wake);

 private:
  int fd_;
  bool socket_ = false;
  int own_fd_ = -1;  // the non-blocking description opened again, if any
};

}  // namespace dacfg
