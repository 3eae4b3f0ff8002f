// SPDX-License-Identifier: MIT
// Who may use the door: it edits the command lines the door itself runs, so
// only the SysOp, known by what the BBS vouches for.
//
// On most BBSes callers choose their own names, the alias above all, so a
// name proves little. The user record number and the security level come
// from the BBS's own user file, so they are the default: the caller gets in
// when the drop file's record number is the SysOp's (1 unless the door's
// command line says otherwise), or when a security level is given and the
// caller's reaches it. Only when asked does the real name count too,
// against the SysOp's: the first and last name of DA.CFG joined by a blank,
// or DOOR.SYS line 35; names are compared without regard to the case of the
// letters A to Z, runs of blanks or blanks at the ends. The alias is never
// compared with anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/drop_file.hpp"

namespace dacfg {

// The door's command line on who the SysOp is.
struct SysopRule {
  long record = 1;            // --sysop-record
  std::optional<long> level;  // --sysop-level
  bool by_name = false;       // --sysop-name
};

enum class Admission {
  kSysopRecord,  // the caller's record number is the SysOp's
  kSysopLevel,   // the caller's level is --sysop-level or more
  kSysopName,    // --sysop-name, and the caller's real name is the SysOp's
  kRefused,      // someone else
  // The drop file gives no record number, and neither a level nor a name
  // is there to go by: nobody can get in.
  kNoWayIn,
};

inline bool Admitted(Admission a) {
  return a == Admission::kSysopRecord || a == Admission::kSysopLevel || a == Admission::kSysopName;
}

// The name as it is compared: blanks at the ends gone, every run of blanks
// one blank, A to Z as a to z. Blanks are the space and the tab.
std::string ComparedName(std::string_view name);

// site_sysop: the SysOp's name in DA.CFG (first and last name joined by a
// blank); nothing or empty when the file names none. Read only with
// rule.by_name.
Admission CheckCaller(const DropFile& caller, const SysopRule& rule,
                      const std::optional<std::string>& site_sysop);

// What a caller who does not get in sees, in plain text lines ended by CR LF.
std::string RefusalNotice(Admission admission);

// How a caller got in, or why not, in a few words for the log and the
// door's standard error.
std::string AdmissionReason(Admission admission);

}  // namespace dacfg
