// SPDX-License-Identifier: MIT
// Runs dacfg-tool to its end without a terminal (see run_program.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/run_program.hpp"

#ifndef DACFG_TOOL_BINARY
#error "DACFG_TOOL_BINARY must be defined by the build"
#endif

namespace dacfg::e2e {

// dacfg-tool with `arguments`, run in `cwd`; `input` is its standard input.
inline Outcome Tool(const std::vector<std::string>& arguments, const std::string& cwd,
                    const std::optional<std::string>& input = std::nullopt) {
  std::vector<std::string> argv = {DACFG_TOOL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunWithoutTerminal(argv, cwd, input);
}

}  // namespace dacfg::e2e
