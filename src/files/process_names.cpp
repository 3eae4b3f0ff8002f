// SPDX-License-Identifier: MIT
#include "files/process_names.hpp"

#include <fstream>

namespace dacfg {

std::string ProcProcessNames::NameOf(int pid) {
  if (pid <= 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  // If the process has ended, the open failed and the name stays empty, meaning unknown.
  std::getline(in, name);
  return name;
}

ProcessNames& SystemProcessNames() {
  // Built on the first call, then shared by later ones.
  static ProcProcessNames names;
  return names;
}

}  // namespace dacfg
