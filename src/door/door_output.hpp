// SPDX-License-Identifier: MIT
// Output to a BBS caller: standard output as the BBS hands it to a door (a
// socket, a pipe, a pseudo-terminal or a file), written without ever
// blocking, so that a caller who stops reading cannot hold the program.
//
// A socket is written with send(2) and MSG_DONTWAIT | MSG_NOSIGNAL; a pipe
// or a terminal through the connection's own non-blocking description
// (Connection::OpenNonBlockingWriter: the one the BBS shares stays as it
// was); a regular file, or a pipe that could not be opened so, as it is.
#pragma once

#include <functional>
#include <string_view>

#include "console/console_io.hpp"
#include "platform/connection.hpp"

namespace dacfg {

class DoorOutput {
 public:
  // Writes on connection's output, which must outlive it, opening its
  // non-blocking description.
  explicit DoorOutput(Connection& connection);
  DoorOutput(const DoorOutput&) = delete;
  DoorOutput& operator=(const DoorOutput&) = delete;

  // Writes all of bytes. While the caller takes nothing it waits, at most
  // deadline in all, and calls on_wake whenever wake_fd becomes readable or
  // a write is interrupted (it must drain wake_fd; it may throw; false gives
  // the write up). False when the caller hung up (EPIPE, ECONNRESET, any
  // other write error), the deadline passed or on_wake gave up.
  bool Write(std::string_view bytes, Duration deadline, int wake_fd,
             const std::function<bool()>& on_wake);

 private:
  const Connection& connection_;
};

}  // namespace dacfg
