// SPDX-License-Identifier: MIT
// Start-up and the loop over screens. No screen calls another: each gives the
// next one, so the stack never grows however long the SysOp works.
#pragma once

#include "screens/program_state.hpp"

namespace dacfg {

// Runs one screen and gives the one it leads to; kEnded gives kEnded.
ScreenId RunScreen(ScreenId screen, Program& program);
// Loads the site record, then runs screens from the main screen until the
// exit sequence ends. All files are closed at the end.
void RunProgram(Program& program);

}  // namespace dacfg
