// The Site Info screen: the four site values edited in memory.
#pragma once

#include "app/program.hpp"

namespace dacfg {

ScreenId SiteInfoScreen(Program& program);

}  // namespace dacfg
