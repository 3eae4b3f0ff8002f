// SPDX-License-Identifier: MIT
// The only way out: the save question when something was edited, the save on
// Y, and the farewell screen.
#pragma once

#include "screens/program_state.hpp"

namespace dacfg {

extern const Text kMakerWebAddress;

void FarewellScreen(Console& console);
// Runs the exit sequence; always gives ScreenId::kEnded.
ScreenId ExitSequence(Program& program);

}  // namespace dacfg
