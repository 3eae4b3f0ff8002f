// SPDX-License-Identifier: MIT
// Who may use the door: it edits the command lines the door itself runs, so
// only the SysOp.
//
// The caller gets in when the real name or the alias the drop file gives is
// a SysOp's name: the first and last name of DA.CFG joined by a blank, or
// DOOR.SYS line 35. Names are compared without regard to the case of the
// letters A to Z, runs of blanks or blanks at the ends. A security level of
// at least --sysop-level lets a caller in too. With no SysOp named anywhere
// and no level, nobody gets in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/drop_file.hpp"

namespace dacfg {

enum class Admission {
  kSysopName,    // the caller's name is the SysOp's
  kSysopLevel,   // the caller's level is --sysop-level or more
  kRefused,      // someone else
  kNobodyNamed,  // no SysOp's name and no --sysop-level: nobody can get in
};

// The name as it is compared: blanks at the ends gone, every run of blanks
// one blank, A to Z as a to z. Blanks are the space and the tab.
std::string ComparedName(std::string_view name);

// site_sysop: the SysOp's name in DA.CFG (first and last name joined by a
// blank); nothing or empty when the file names none.
Admission CheckCaller(const DropFile& caller, const std::optional<std::string>& site_sysop,
                      std::optional<long> sysop_level);

// What a caller who does not get in sees, in plain text lines ended by CR LF.
std::string RefusalNotice(Admission admission);

}  // namespace dacfg
