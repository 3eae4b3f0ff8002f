// The program's shared values, next to the console and the open-file table.
// Screens receive the Program by reference; there are no hidden globals.
#pragma once

#include <cstdint>

#include "base/text.hpp"
#include "console/console.hpp"
#include "files/record_file.hpp"
#include "records/site_config.hpp"

namespace dacfg {

// The four site texts (bbs_name, sysop_first_name, sysop_last_name, upload_toggle)
// are the SiteConfig part, which the site record is loaded into and saved from.
struct ProgramState : SiteConfig {
  std::int16_t selected_menu = 1;  // 1 Configuration, 2 Node Setup, 3 Documentation, 4 Exit
  std::int16_t selected_line = 1;
  std::int16_t current_node = 1;
  Text last_key;
  std::int16_t config_changed = 0;
  Text edit_result;
};

struct Program {
  Console& console;
  RecordFiles& files;
  ProgramState state;
};

// Screens are states: each runs until it is left and names the next one.
enum class ScreenId { kMain, kSiteInfo, kNodeSetup, kExit, kEnded };

}  // namespace dacfg
