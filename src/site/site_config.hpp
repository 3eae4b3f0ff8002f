// The site record "DA.CFG": one 131-byte SiteConfig record of four counted
// texts (BBS name, SysOp first name, SysOp last name: 40 bytes each; upload
// toggle: 3 bytes).
#pragma once

#include "app/program.hpp"

namespace dacfg {

inline constexpr const char* kSiteFileName = "DA.CFG";
inline constexpr int kSiteRecordLength = 131;

// At start-up: fills the four site values from record 1 when the file holds
// one; creates a missing file empty.
void LoadSiteConfig(Program& program);
// Closes all files and writes the four values as record 1.
void SaveSiteConfig(Program& program);

}  // namespace dacfg
