// SPDX-License-Identifier: MIT
// Output paced to the line: on a slow line (a 2400 baud modem behind a BBS,
// a congested link) an animation that sends whenever it likes fills the
// queues on the way, and every key's answer waits behind what piled up.
//
// An update that no key asked for (an animation step, a notice) goes out
// only while nothing sent before still waits to leave: the system's output
// queue of the connection is empty (TIOCOUTQ of a terminal or a socket,
// FIONREAD of a pipe; a pseudo-terminal shows none), and, where the line's
// speed is known (a drop file's baud rate), the line has carried what was
// sent and the unasked updates keep within half of what it carries. An
// update that is held back is not lost: the next one that goes shows the
// grid as it is then. The answer to a key always goes at once.
#pragma once

#include <cstddef>
#include <optional>

#include "console/console_io.hpp"

namespace dacfg {

class LinePacing {
 public:
  // The unasked updates' share of the line.
  static constexpr double kShare = 0.5;
  // How often a held-back update looks again at a queue that does not say
  // when it will be empty.
  static constexpr Duration kQueueLook = std::chrono::milliseconds(20);

  // bytes_per_second: what the line carries (baud / 10); 0 when unknown.
  explicit LinePacing(int fd = -1, long bytes_per_second = 0);

  // Whether an update no key asked for may go at now.
  bool MaySendUnasked(Duration now) const;
  // bytes went out at now; unasked: no key asked for them.
  void Sent(std::size_t bytes, Duration now, bool unasked);
  // How long from now until a held-back update may look again.
  Duration NextLook(Duration now) const;
  // How many bytes written to the connection still wait to leave, as the
  // system counts them; nothing where it cannot tell (a regular file; a
  // pseudo-terminal counts 0).
  std::optional<std::size_t> Queued() const;

 private:
  Duration LineTime(std::size_t bytes) const;

  enum class Queue { kNone, kOutput, kUnread };  // TIOCOUTQ, FIONREAD
  int fd_;
  Queue queue_ = Queue::kNone;
  long rate_;
  // When the line will have carried everything sent, and when the next
  // unasked update may go, by the line's speed.
  Duration line_free_at_{};
  Duration unasked_at_{};
};

}  // namespace dacfg
