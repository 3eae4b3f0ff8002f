// Showing code page 437 where the locale cannot show its glyphs: box lines,
// shading and blocks from the terminal's line-drawing set where it has them,
// ASCII stand-ins otherwise.
#pragma once

#include <string>

#include "terminal/screen_writer.hpp"

namespace dacfg {

// acsc, smacs and rmacs as the terminal database gives them (empty: none).
void ApplyGlyphFallback(TerminalCaps& caps, const std::string& acsc, const std::string& smacs,
                        const std::string& rmacs);

}  // namespace dacfg
