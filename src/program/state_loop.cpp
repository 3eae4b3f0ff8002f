// SPDX-License-Identifier: MIT
#include "program/state_loop.hpp"

#include "records/site_config.hpp"
#include "screens/doc_viewer.hpp"
#include "screens/exit_sequence.hpp"
#include "screens/main_screen.hpp"
#include "screens/node_setup_screen.hpp"
#include "screens/site_info_screen.hpp"

namespace dacfg {

// Maps a screen id to the function that runs it and feeds the id it returns back in until kEnded
// comes out; the site record is loaded before the first screen, and the one Program carries the
// state from screen to screen.
ScreenId RunScreen(ScreenId screen, Program& program) {
  switch (screen) {
    case ScreenId::kMain:
      return MainScreen(program);
    case ScreenId::kSiteInfo:
      return SiteInfoScreen(program);
    case ScreenId::kNodeSetup:
      return NodeSetupScreen(program);
    case ScreenId::kDocumentation:
      return DocumentationScreen(program);
    case ScreenId::kExit:
      return ExitSequence(program);
    case ScreenId::kEnded:
      break;
  }
  return ScreenId::kEnded;
}

void RunProgram(Program& program) {
  LoadSiteConfig(program.files, program.state);
  ScreenId next = ScreenId::kMain;
  while (next != ScreenId::kEnded) next = RunScreen(next, program);
  // Covers files a screen leaves open, such as the node file.
  program.files.CloseAllFiles();
  program.console.Present();
}

}  // namespace dacfg
