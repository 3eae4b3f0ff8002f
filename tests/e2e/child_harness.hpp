// SPDX-License-Identifier: MIT
// What the two harnesses (PtyHarness, DoorHarness) share about the program
// they run: starting it, whether it still runs and how it ended, and the
// read loops that pump its output. Each harness reads the output its own way
// (ReadOnce) and shows its own screen when a wait fails (FailureDump).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace dacfg::e2e {

using std::chrono::milliseconds;

// Long enough for a sanitizer build on a busy machine; short enough that a
// broken test fails quickly.
inline constexpr milliseconds kDefaultTimeout{10000};

// The number of UTF-8 characters (code points) in text.
int Utf8Length(std::string_view text);

// Adds a test failure, with the report, when output holds a sanitizer's report.
void FailOnSanitizerReport(std::string_view output);

class ChildHarness {
 public:
  ChildHarness() = default;
  // Kills the program if it still runs.
  virtual ~ChildHarness();
  ChildHarness(const ChildHarness&) = delete;
  ChildHarness& operator=(const ChildHarness&) = delete;

  // Sends a signal to the program.
  void Signal(int signal) const;
  // Reads and shows whatever the program writes for the given time.
  void Pump(milliseconds duration);
  // Waits until the program has written nothing for `quiet` (or the program
  // ended and its output is read). False, with a failure, at the deadline.
  bool Settle(milliseconds quiet = milliseconds(300), milliseconds timeout = kDefaultTimeout,
              std::source_location where = std::source_location::current());
  bool Running();
  // The signal that ended the program, 0 if none (or not ended yet).
  int TermSignal() const { return term_signal_; }
  // The program's process id; -1 before Start.
  pid_t Pid() const { return pid_; }

 protected:
  // Starts args[0] with exactly `env` (plus the test's sanitizer options
  // unless given) in `cwd` (empty: the test's own). In the child, after its
  // signal mask is cleared, SIGPIPE is back to default and it is in cwd,
  // in_child sets up its standard files; false ends the child with 126.
  // Everything is prepared before fork. False, with a failure, if fork fails.
  bool Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& cwd,
             const std::function<bool()>& in_child, std::source_location where);
  // Kills the program if it still runs and waits for it.
  void Kill();
  // Notes how the program ended, if it did; block: wait until it does.
  void Reap(bool block);
  // Reads what is available within `wait`; false if nothing was read.
  virtual bool ReadOnce(milliseconds wait) = 0;
  // What a failed wait shows: the screen.
  virtual std::string FailureDump() const = 0;

  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  int term_signal_ = 0;
};

}  // namespace dacfg::e2e
