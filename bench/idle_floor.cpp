// SPDX-License-Identifier: MIT
// The cheapest loop that makes the same system calls as one step of the
// notice animation: write the lit frame, sleep one delay unit in poll(2)
// watching the keyboard, write the dimmed tail, sleep two units. Its
// processor time, measured like the program's, is what the operating system
// charges for the animation's wake-ups and terminal writes alone.
// unit_ms is the length of one delay unit.
#include <poll.h>
#include <unistd.h>

#include <string_view>

namespace dacfg::bench {

int RunIdleFloor(int unit_ms) {
  constexpr std::string_view kLit = "\x1b[18;10H\x1b[95m \x1b[2C\x1b[96mn";  // 24 bytes
  constexpr std::string_view kTail = "\x1b[18;11H\x1b[36mV";                 // 14 bytes
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 1;
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {pipe_fds[0], POLLIN, 0}};
  for (;;) {
    if (write(STDOUT_FILENO, kLit.data(), kLit.size()) < 0) return 0;
    if (poll(fds, 2, unit_ms) > 0) return 0;  // any key ends it
    if (write(STDOUT_FILENO, kTail.data(), kTail.size()) < 0) return 0;
    if (poll(fds, 2, 2 * unit_ms) > 0) return 0;
  }
}

}  // namespace dacfg::bench
