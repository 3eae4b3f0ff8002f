// SPDX-License-Identifier: MIT
#include "platform/key_input.hpp"

#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace dacfg {

Duration MonotonicNow() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

InputState KeyInput::Read(KeyDecoder& decoder) {
  char buf[1024];
  while (HasRoomToRead(decoder)) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      stopped_at_.reset();  // all read: what comes next is new
      return InputState::kOpen;
    }
    if ((p.revents & POLLIN) == 0) return InputState::kEnded;  // hung up
    const std::size_t room = std::min(sizeof buf, kInputBound - decoder.PendingBytes());
    const ssize_t n = read(fd_, buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return InputState::kOpen;
    if (n <= 0) return InputState::kEnded;  // end of input or the input gone
    const auto got = static_cast<std::size_t>(n);
    const Duration at = stopped_at_.value_or(clock_());
    stopped_at_.reset();
    // A read cut short by the room left goes on in the next one.
    std::string_view keys(buf, got);
    if (filter_ != nullptr) {
      keys_.clear();
      filter_->Filter(keys, keys_);
      keys = keys_;
    }
    decoder.Feed(keys, at, got == room);
    // The decoder holds the keys now; no copy stays behind (a password).
    explicit_bzero(buf, got);
    if (filter_ != nullptr) explicit_bzero(keys_.data(), keys_.size());
    if (got < room) return InputState::kOpen;
    if (!HasRoomToRead(decoder)) stopped_at_ = at;
  }
  return InputState::kOpen;
}

}  // namespace dacfg
