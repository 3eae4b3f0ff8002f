// SPDX-License-Identifier: MIT
// The Node Setup screen: nodes 1 to 255 paged through and edited, each edit
// written to "Node.cfg" at once.
#pragma once

#include "screens/program_state.hpp"

namespace dacfg {

ScreenId NodeSetupScreen(Program& program);

}  // namespace dacfg
