// The documentation viewer: the title page and the fifteen text pages, Enter
// paging forward and Escape leaving. Returns when the user leaves.
#pragma once

#include "console/console.hpp"

namespace dacfg {

void DocViewer(Console& console);

}  // namespace dacfg
