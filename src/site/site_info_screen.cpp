/*
 * Returns to the main screen at once, without using the Program.
 */
#include "site/site_info_screen.hpp"

namespace dacfg {

ScreenId SiteInfoScreen(Program&) { return ScreenId::kMain; }

}  // namespace dacfg
