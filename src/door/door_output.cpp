// SPDX-License-Identifier: MIT
#include "door/door_output.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace dacfg {

namespace {

using SteadyClock = std::chrono::steady_clock;

}  // namespace

// Sends bytes to the caller without hanging on one who stops reading. The constructor has the
// connection open its non-blocking writer, and Write then alternates between sending what fits and
// polling for room, until everything is out, the deadline passes while waiting, on_wake gives up
// or the connection fails.
DoorOutput::DoorOutput(Connection& connection) : connection_(connection) {
  connection.OpenNonBlockingWriter();
}

bool DoorOutput::Write(std::string_view bytes, Duration deadline, int wake_fd,
                       const std::function<bool()>& on_wake) {
  const auto end = SteadyClock::now() + deadline;
  // A blocking description (a pipe that could not be opened again) takes at
  // most PIPE_BUF bytes per write once poll says it has room.
  const int fd = connection_.writer();
  const bool socket = connection_.socket();
  const bool blocking = connection_.WriterBlocks();
  std::size_t done = 0;
  // A blocking descriptor has to be polled before each write, whereas a non-blocking one is tried
  // at once and polled only when it reports no room.
  bool room = !blocking;
  while (done < bytes.size()) {
    if (room) {
      const std::size_t want =
          blocking ? std::min<std::size_t>(bytes.size() - done, PIPE_BUF) : bytes.size() - done;
      const ssize_t n = socket ? send(fd, bytes.data() + done, want, MSG_DONTWAIT | MSG_NOSIGNAL)
                               : write(fd, bytes.data() + done, want);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        room = !blocking;
        continue;
      }
      if (n < 0 && errno == EINTR) {
        if (!on_wake()) return false;
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;  // hung up
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
    if (left.count() <= 0) return false;  // the caller stopped reading
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    // The cast to milliseconds cuts off the fraction, so one is added: with 5.7 ms left, poll
    // waits up to 6 instead of waking early at 5.
    const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) return false;
    if ((ready < 0 || (wake_fd >= 0 && (fds[1].revents & POLLIN) != 0)) && !on_wake()) {
      return false;
    }
    // POLLOUT is looked at before the error flags, so when both are set the next write is tried
    // and its own result decides.
    if ((fds[0].revents & POLLOUT) != 0) {
      room = true;
    } else if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace dacfg
