// SPDX-License-Identifier: MIT
// The program's shared values, next to the console and the open-file table.
// Screens receive the Program by reference; there are no hidden globals.
#pragma once

#include <cstdint>

#include "base/text.hpp"
#include "console/console.hpp"
#include "files/record_file.hpp"
#include "records/site_config.hpp"

namespace dacfg {

// What the screens share. The four site texts (bbs_name, sysop_first_name,
// sysop_last_name, upload_toggle) are the SiteConfig part, which the site
// record is loaded into and saved from. What one screen alone uses (its last
// key, its selected line or menu, an edit's result) is that screen's own.
struct ProgramState : SiteConfig {
  // Set by every field edit and every flip of the upload toggle, even when the
  // value stays the same; never cleared. The exit sequence asks to save when
  // it is set.
  bool config_changed = false;
  // The node shown on the Node Setup screen, 1 to 255.
  std::int16_t current_node = 1;
};

struct Program {
  Console& console;
  RecordFiles& files;
  ProgramState state;
};

// Screens are states: each runs until it is left and names the next one.
enum class ScreenId { kMain, kSiteInfo, kNodeSetup, kDocumentation, kExit, kEnded };

}  // namespace dacfg
