// SPDX-License-Identifier: MIT
// The fifteen text pages of the documentation (pages 2 to 16) as data.
#pragma once

#include <vector>

#include "base/text.hpp"
#include "console/pc_colours.hpp"

namespace dacfg {

// A piece of a body line in one foreground colour (on black).
struct DocRun {
  Text text;
  int colour = colour::kLightCyan;
};

// One body line, printed from column 1: its runs follow one another on the
// same row and the row ends after the last. No runs is an empty line.
struct DocLine {
  std::vector<DocRun> runs;
};

struct DocPage {
  Text heading;                // at most 36 characters
  std::vector<DocLine> lines;  // rows 10, 11, ...; at most 13
};

// Pages 2 to 16 in the order they are shown.
const std::vector<DocPage>& DocPages();

}  // namespace dacfg
