// SPDX-License-Identifier: MIT
// Whole-file locks taken two ways at once (flock and an open-file-description
// lock), what stands in the way when one cannot be had, and how long a
// program waits for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_system.hpp"
#include "files/process_names.hpp"
#include "files/wait_clock.hpp"

namespace dacfg {

// A lock of another program that stops the one wanted.
struct LockConflict {
  LockKind kind = LockKind::kShared;  // exclusive when any holder is exclusive
  bool by_flock = false;              // seen as a flock(2) lock
  bool by_posix = false;              // seen as a fcntl, lockf or OFD lock
  int pid = 0;                        // the holder, when the system says (fcntl, lockf)
  std::string process;                // its name, when known
};

// What a program does while a lock it needs is held by another.
class LockWait {
 public:
  virtual ~LockWait() = default;
  // Called each time `file` is found held, first without delay. Returns,
  // after a pause (sleeping, never spinning), true to try again, or false
  // to give up.
  virtual bool KeepWaiting(const std::string& file, const LockConflict& conflict) = 0;
  // Called once when the lock was taken after at least one KeepWaiting.
  virtual void Taken(const std::string& /*file*/) {}
};

// Waits for another writer (an exclusive lock) up to exclusive_ms, and for a
// shared lock up to shared_ms: a program that reads briefly lets go at
// once, while a running dacfg, or a door, may hold one as long as it runs.
class TimedLockWait : public LockWait {
 public:
  TimedLockWait(WaitClock& clock, int exclusive_ms, int shared_ms)
      : clock_(clock), exclusive_ms_(exclusive_ms), shared_ms_(shared_ms) {}
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override;
  void Taken(const std::string& file) override;
  void SetPatience(int exclusive_ms, int shared_ms) {
    exclusive_ms_ = exclusive_ms;
    shared_ms_ = shared_ms;
  }

 private:
  static constexpr int kStepMs = 10;
  WaitClock& clock_;
  int exclusive_ms_;
  int shared_ms_;
  std::string file_;          // the file being waited for, empty when none
  std::int64_t started_ = 0;  // when the wait for it began
  std::int64_t shared_since_ = -1;
};

// Takes `kind` on the open file both ways, without waiting: nothing when it
// is held, else what is in the way, with neither way held, its holder named
// by `names`. A way the file or its file system does not offer (a file
// opened only for writing cannot hold a POSIX read lock) is left out.
std::optional<LockConflict> TryLockBothWays(File& file, LockKind kind, ProcessNames& names);

// Takes `kind` both ways, waiting as `wait` says; the conflict when it gave
// up, with nothing held. `name` is the file's name, for the wait.
std::optional<LockConflict> LockBothWays(File& file, LockKind kind, const std::string& name,
                                         LockWait& wait, ProcessNames& names);

// "NAME is ...": what is known of the lock in the way, in words.
std::string DescribeConflict(const std::string& file, const LockConflict& conflict);

}  // namespace dacfg
