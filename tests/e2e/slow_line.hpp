// SPDX-License-Identifier: MIT
// A slow line between the program and its caller, for the door's tests: what
// the program sends reaches the caller at most `bytes_per_second`, evenly, as
// a modem carries it; the caller's keys go through at once.
//
// A tight line takes from the program's socket only what it carries, so what
// waits stays in that socket, where the program can see it (a modem's serial
// port). A buffering line takes everything at once and carries it on at its
// pace, as a BBS relays a door's pseudo-terminal to a slow caller: the
// program sees no queue, and only the line's speed in the drop file tells it.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace dacfg::e2e {

class SlowLine {
 public:
  // Takes over both descriptors: program_side is the peer of the program's
  // end, caller_side the peer of the caller's. The line ends (closing both)
  // when either side closes, or when it goes.
  SlowLine(int program_side, int caller_side, int bytes_per_second, bool buffering);
  ~SlowLine();
  SlowLine(const SlowLine&) = delete;
  SlowLine& operator=(const SlowLine&) = delete;

  // Bytes the program sent that the line has not carried yet: those in the
  // program's socket and, on a buffering line, those the line took.
  std::size_t Waiting() const;

 private:
  void Run();

  int program_side_;
  int caller_side_;
  int bytes_per_second_;
  bool buffering_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> in_transit_{0};
  std::thread thread_;
};

}  // namespace dacfg::e2e
