/*
 * Runs the program as a chain of screens: after LoadSiteConfig, each screen's return value names
 * the next one to run, from the main screen on, until one gives kEnded.
 */
#include "app/state_loop.hpp"

#include "app/exit_sequence.hpp"
#include "app/main_screen.hpp"
#include "node/node_setup_screen.hpp"
#include "site/site_config.hpp"
#include "site/site_info_screen.hpp"

namespace dacfg {

ScreenId RunScreen(ScreenId screen, Program& program) {
  switch (screen) {
    case ScreenId::kMain:
      return MainScreen(program);
    case ScreenId::kSiteInfo:
      return SiteInfoScreen(program);
    case ScreenId::kNodeSetup:
      return NodeSetupScreen(program);
    case ScreenId::kExit:
      return ExitSequence(program);
    case ScreenId::kEnded:
      break;
  }
  return ScreenId::kEnded;
}

void RunProgram(Program& program) {
  LoadSiteConfig(program);
  ScreenId next = ScreenId::kMain;
  while (next != ScreenId::kEnded) next = RunScreen(next, program);
  // Reached only when the loop ends normally: an exception from a screen leaves the closing to its
  // catcher.
  program.files.CloseAllFiles();
  program.console.Present();
}

}  // namespace dacfg
