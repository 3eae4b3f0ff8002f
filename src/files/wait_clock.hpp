// SPDX-License-Identifier: MIT
// The clock a wait for a lock runs on, behind a seam so that a test can wait
// in virtual time.
#pragma once

#include <cstdint>

namespace dacfg {

class WaitClock {
 public:
  virtual ~WaitClock() = default;

  // A monotonic clock in milliseconds.
  virtual std::int64_t NowMs() = 0;
  // Sleeps (never spins) for ms milliseconds.
  virtual void SleepMs(int ms) = 0;
};

// The system's monotonic clock and a real sleep.
class SteadyWaitClock : public WaitClock {
 public:
  std::int64_t NowMs() override;
  void SleepMs(int ms) override;
};

// One SteadyWaitClock for whoever needs the real one.
WaitClock& SystemWaitClock();

}  // namespace dacfg
