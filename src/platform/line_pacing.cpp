// SPDX-License-Identifier: MIT
#include "platform/line_pacing.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <algorithm>

namespace dacfg {

LinePacing::LinePacing(int fd, long bytes_per_second) : fd_(fd), rate_(bytes_per_second) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return;
  // TIOCOUTQ is SIOCOUTQ for a socket: what is not yet sent or not yet
  // acknowledged. A pipe's FIONREAD counts what its reader has not taken,
  // from either end.
  // A pseudo-terminal's slave counts nothing (Linux: majors 136 to 143):
  // asking it would cost a call a frame for nothing.
  const bool pty = S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
  if (S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && !pty)) queue_ = Queue::kOutput;
  if (S_ISFIFO(st.st_mode)) queue_ = Queue::kUnread;
}

std::optional<std::size_t> LinePacing::Queued() const {
  int queued = 0;
  if (queue_ == Queue::kNone ||
      ioctl(fd_, queue_ == Queue::kOutput ? TIOCOUTQ : FIONREAD, &queued) != 0 || queued < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(queued);
}

Duration LinePacing::LineTime(std::size_t bytes) const {
  if (rate_ <= 0) return Duration::zero();
  return Duration(
      static_cast<Duration::rep>(static_cast<double>(bytes) * 1e6 / static_cast<double>(rate_)));
}

bool LinePacing::MaySendUnasked(Duration now) const {
  if (rate_ > 0 && now < unasked_at_) return false;
  const std::optional<std::size_t> queued = Queued();
  return !queued || *queued == 0;
}

void LinePacing::Sent(std::size_t bytes, Duration now, bool unasked) {
  if (rate_ <= 0) return;
  const Duration on_line = LineTime(bytes);
  line_free_at_ = std::max(line_free_at_, now) + on_line;
  // After an unasked update the line stays free of them for as long again
  // (a share of one half); after an answer they wait until it has gone.
  const Duration gap = unasked ? Duration(static_cast<Duration::rep>(
                                     static_cast<double>(on_line.count()) * (1 / kShare - 1)))
                               : Duration::zero();
  unasked_at_ = std::max(unasked_at_, line_free_at_ + gap);
}

Duration LinePacing::NextLook(Duration now) const {
  if (rate_ > 0 && now < unasked_at_) return unasked_at_ - now;
  return kQueueLook;
}

}  // namespace dacfg
