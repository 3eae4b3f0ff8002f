// SPDX-License-Identifier: MIT
// The hub: the main screen with its menu bar, the menu hint and the main loop.
#pragma once

#include "console/key_prompt.hpp"
#include "screens/program_state.hpp"

namespace dacfg {

extern const Text kMenuBar;      // the 80-character menu bar text
extern const Text kMakerNotice;  // 62 characters, a blank at each end

// The main loop's animated notice: kMakerNotice on row 18 from column 10.
KeyPromptArgs MakerNoticePrompt();

// Clears the screen and draws rows 1 to 21.
void DrawMainScreen(Console& console);
// Row 2 with menu m (1..4) highlighted, and its hint on row 22.
void HighlightMenu(Console& console, int menu);
// Draws the main screen afresh, selects Configuration and runs the main loop
// until Enter opens a menu; gives the screen that menu leads to. The selected
// menu is the screen's own: every entry starts on Configuration.
ScreenId MainScreen(Program& program);

}  // namespace dacfg
