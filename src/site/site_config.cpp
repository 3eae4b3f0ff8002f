/*
 * Both functions return at once and leave the Program untouched.
 */
#include "site/site_config.hpp"

namespace dacfg {

void LoadSiteConfig(Program&) {}
void SaveSiteConfig(Program&) {}

}  // namespace dacfg
