/*
 * Hands control straight back to the main screen, whatever the program's state.
 */
#include "node/node_setup_screen.hpp"

namespace dacfg {

ScreenId NodeSetupScreen(Program&) { return ScreenId::kMain; }

}  // namespace dacfg
