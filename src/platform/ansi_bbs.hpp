// SPDX-License-Identifier: MIT
// The output form of a BBS terminal (ANSI-BBS): no terminal database, only
// cursor addressing and motion, erasing, and the colour attributes 0, 1
// (bright foreground), 5 (blink), 30-37 and 40-47. Such terminals wrap at
// once when a glyph goes into the last column.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen_writer.hpp"

namespace dacfg {

// The capabilities of an ANSI-BBS terminal, glyphs in code page 437 (see
// ApplyCharset for the others).
TerminalCaps AnsiBbsCaps();

// The keys a BBS terminal sends beside the common ones (ESC [ A to D,
// ESC [ H, ESC O P to S, DEL and BS): SyncTERM-class terminals send End as
// ESC [ K.
std::vector<std::pair<std::string, KeyEvent>> AnsiBbsKeySequences();

// Asks the terminal for its size: the cursor to the far corner, then a
// cursor position report, which the terminal answers with ESC [ rows ; columns R.
inline constexpr std::string_view kSizeQuestion = "\x1b[255;255H\x1b[6n";

// Rows and columns of a terminal's answer to kSizeQuestion: the
// parameters of ESC [ rows ; columns R. Nothing for other text.
std::optional<std::pair<int, int>> ParseCursorReport(std::string_view parameters);

}  // namespace dacfg
