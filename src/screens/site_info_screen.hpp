// SPDX-License-Identifier: MIT
// The Site Info screen: the four site values edited in memory.
#pragma once

#include "screens/program_state.hpp"

namespace dacfg {

ScreenId SiteInfoScreen(Program& program);

}  // namespace dacfg
