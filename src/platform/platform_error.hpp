// SPDX-License-Identifier: MIT
// The two ways a platform stops the program: it cannot be opened, or the
// program must end at once.
#pragma once

#include <string>
#include <utility>

#include "base/error.hpp"

namespace dacfg {

// A terminal or a door that cannot be opened (standard input is not a
// terminal, a drop file names no socket, ...): what is wrong, in one line for
// standard error. The program ends with status 1 before it touches a file.
class PlatformError : public Error {
 public:
  explicit PlatformError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Thrown from a wait when the program must end at once: a signal whose
// default is to end the process (SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM,
// ...; status 128 + its number) or the terminal went away (status 129).
// Not a failure of the program's own, so it has no error code: main exits
// with the status after closing the files and restoring the terminal.
struct TerminationRequested : Error {
  explicit TerminationRequested(int exit_status) : status(exit_status) {}
  const char* what() const noexcept override { return "ended by a signal or a lost terminal"; }

  int status;
};

}  // namespace dacfg
