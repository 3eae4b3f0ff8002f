// SPDX-License-Identifier: MIT
// The fixed parts of the documentation pages: the title page, the frame of
// every text page (header box, heading and underline) and the prompt at the
// foot of every page.
#pragma once

#include "console/console.hpp"

namespace dacfg {

// " Press [ENTER] to continue or [ESC] to quit ", 44 characters.
extern const Text kDocPromptText;

enum class DocPromptResult { kContinue, kLeave };

// Clears the screen and draws page 1: the logo on rows 2 to 5, the tagline on
// row 10 and the maker's notice on row 12. Draws no prompt.
void DocTitlePage(Console& console);

// Clears the screen to black and draws the header box, the heading on row 7
// and its underline on row 8. Leaves the cursor at row 10, column 1, in 11 on 0.
void DocPageFrame(Console& console, const Text& heading);

// The title box on rows 2 to 4, columns 3 to 78. Leaves the colours at 11 on 0.
void DocHeader(Console& console);

// Draws the prompt's shadow and waits through KeyPrompt for Enter (continue)
// or Escape (leave); any other key redraws the shadow and restarts the prompt.
DocPromptResult DocPagePrompt(Console& console);

}  // namespace dacfg
