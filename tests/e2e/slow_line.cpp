// SPDX-License-Identifier: MIT
#include "e2e/slow_line.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>

namespace dacfg::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// All of bytes to fd, which blocks; false when the other end is gone.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SlowLine::SlowLine(int program_side, int caller_side, int bytes_per_second, bool buffering)
    : program_side_(program_side),
      caller_side_(caller_side),
      bytes_per_second_(bytes_per_second),
      buffering_(buffering) {
  // A side that takes nothing for a second is gone: the line never hangs
  // the test.
  const timeval second{1, 0};
  for (const int fd : {program_side_, caller_side_}) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
  }
  thread_ = std::thread([this] { Run(); });
}

std::size_t SlowLine::Waiting() const {
  int queued = 0;
  if (::ioctl(program_side_, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
  return static_cast<std::size_t>(queued) + in_transit_.load();
}

SlowLine::~SlowLine() {
  stop_ = true;
  thread_.join();
  ::close(program_side_);
  ::close(caller_side_);
}

void SlowLine::Run() {
  // The line carries bytes as its credit grows with the time; what it took
  // waits in `transit` (a buffering line) or in the program's socket.
  std::string transit;
  double credit = 0;
  auto last = Clock::now();
  std::array<char, 65536> buffer;
  while (!stop_) {
    pollfd fds[2] = {{program_side_, POLLIN, 0}, {caller_side_, POLLIN, 0}};
    ::poll(fds, 2, 5);
    // Keys, at once.
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::recv(caller_side_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0 && !WriteAll(program_side_, buffer.data(), static_cast<std::size_t>(n))) break;
    }
    const auto now = Clock::now();
    credit += std::chrono::duration<double>(now - last).count() * bytes_per_second_;
    last = now;
    if (buffering_) {
      const ssize_t n = ::recv(program_side_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n == 0) break;
      if (n > 0) {
        transit.append(buffer.data(), static_cast<std::size_t>(n));
        in_transit_ = transit.size();
      }
    }
    // A line that has nothing to carry saves no credit for later.
    const bool idle = buffering_ ? transit.empty() : (fds[0].revents & POLLIN) == 0;
    if (idle) credit = std::min(credit, 1.0);
    auto carry = static_cast<std::size_t>(credit);
    if (carry == 0) continue;
    if (buffering_) {
      carry = std::min(carry, transit.size());
      if (carry > 0 && !WriteAll(caller_side_, transit.data(), carry)) break;
      transit.erase(0, carry);
      in_transit_ = transit.size();
    } else {
      const ssize_t n =
          ::recv(program_side_, buffer.data(), std::min(carry, buffer.size()), MSG_DONTWAIT);
      if (n == 0) break;
      if (n < 0) continue;
      carry = static_cast<std::size_t>(n);
      if (!WriteAll(caller_side_, buffer.data(), carry)) break;
    }
    credit -= static_cast<double>(carry);
  }
  ::shutdown(program_side_, SHUT_RDWR);
  ::shutdown(caller_side_, SHUT_RDWR);
}

}  // namespace dacfg::e2e
