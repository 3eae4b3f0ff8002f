// SPDX-License-Identifier: MIT
// The documentation viewer: the title page and the fifteen text pages, Enter
// paging forward and Escape leaving.
#pragma once

#include "console/console.hpp"
#include "screens/program_state.hpp"

namespace dacfg {

// Shows the pages; returns when the user leaves.
void DocViewer(Console& console);
// The documentation as a screen of the state loop: the viewer, then the main
// screen afresh.
ScreenId DocumentationScreen(Program& program);

}  // namespace dacfg
