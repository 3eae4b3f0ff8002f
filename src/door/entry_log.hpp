// SPDX-License-Identifier: MIT
// The log of who came to the door: every caller let in and every one turned
// away, with the node, the user record number, the security level, the
// names and why. It goes to syslog(3) under LOG_AUTHPRIV, where a system
// keeps its logins, or to standard error for a BBS that keeps the door's
// standard error itself (--no-syslog).
//
// Names come from the caller: each is cut to kLoggedNameLimit bytes and
// escaped (every byte but printable ASCII, the quote and the backslash too,
// as \xNN), so a name can neither forge a line, hide in one, nor reorder
// how the rest of it is shown. Nothing the caller types at the door, a
// password above all, is ever logged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "door/drop_file.hpp"

namespace dacfg {

inline constexpr std::size_t kLoggedNameLimit = 48;

class EntryLog {
 public:
  virtual ~EntryLog() = default;
  // A caller let in (refusal false) or turned away.
  virtual void Write(bool refusal, std::string_view line) = 0;
};

// syslog(3) as "dacfg" with the process id, facility LOG_AUTHPRIV; an entry
// at LOG_NOTICE, a refusal at LOG_WARNING.
std::unique_ptr<EntryLog> SystemEntryLog();
// Standard error, one line "dacfg: LINE" each.
std::unique_ptr<EntryLog> StandardErrorEntryLog();

// A name as the log shows it: in double quotes, cut and escaped.
std::string LoggedName(std::string_view name);

// "door entry: node N, record R, level L, real name "..", alias "..":
// OUTCOME"; without a drop file "door entry: OUTCOME". A number the drop
// file does not give is "-".
std::string EntryLine(const DropFile* caller, std::string_view outcome);

}  // namespace dacfg
