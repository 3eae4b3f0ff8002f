// SPDX-License-Identifier: MIT
#include "files/wait_clock.hpp"

#include <chrono>
#include <thread>

namespace dacfg {

std::int64_t SteadyWaitClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// sleep_for sleeps on through an interruption (a signal whose handler
// returns) until the time has passed.
void SteadyWaitClock::SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

WaitClock& SystemWaitClock() {
  static SteadyWaitClock clock;
  return clock;
}

}  // namespace dacfg
