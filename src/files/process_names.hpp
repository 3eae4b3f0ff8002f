// SPDX-License-Identifier: MIT
// The names of other processes, as the system tells them, behind a seam of
// their own: a lock's holder is named by them.
#pragma once

#include <string>

namespace dacfg {

class ProcessNames {
 public:
  virtual ~ProcessNames() = default;

  // The short name of process pid; empty when unknown.
  virtual std::string NameOf(int pid) = 0;
};

// The names in /proc/PID/comm.
class ProcProcessNames : public ProcessNames {
 public:
  std::string NameOf(int pid) override;
};

// One ProcProcessNames for whoever needs the system's.
ProcessNames& SystemProcessNames();

}  // namespace dacfg
