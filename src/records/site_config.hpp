// The site record "DA.CFG": one 131-byte SiteConfig record of four counted
// texts (BBS name, SysOp first name, SysOp last name: 40 bytes each; upload
// toggle: 3 bytes).
#pragma once

#include "console/record_file.hpp"
#include "console/text.hpp"

namespace dacfg {

inline constexpr const char* kSiteFileName = "DA.CFG";
inline constexpr int kSiteRecordLength = 131;

// The four site values, as the screens edit them.
struct SiteConfig {
  Text BbsName;
  Text SysopFirstName;
  Text SysopLastName;
  Text UploadToggle;
};

// At start-up: fills the four site values from record 1 when the file holds
// one (leaving them as they are otherwise); creates a missing file empty.
void LoadSiteConfig(RecordFiles& files, SiteConfig& site);
// Closes all files and writes the four values as record 1.
void SaveSiteConfig(RecordFiles& files, const SiteConfig& site);

}  // namespace dacfg
