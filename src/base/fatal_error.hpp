// SPDX-License-Identifier: MIT
// The one way the program ends on a failure: FatalError throws a
// FatalErrorException carrying the code and the raising site.
//
// dacfg's main catches it around the whole run and has the program layer
// write the report on the console, close every file, restore the terminal
// and exit with the code. Four other places catch it, each to turn it into
// something of its own and never to carry on as if nothing failed:
//   - records/config_check.cpp runs the program's own field reads on the
//     bytes of a file to find what would end the program, and reports that
//     as a finding;
//   - program/fatal_report.cpp closes the files after the report: a second
//     failure while closing adds nothing to the report that stands;
//   - tool/tool_transaction.cpp turns it into the tool's FileFailure, which
//     names the file that failed, takes a length that overflows a long as a
//     file too long for the program, and removes the files a refused
//     command made (a failure of that clean-up adds nothing to the refusal);
//   - app/door_entry.cpp reads the SysOp's name in DA.CFG for the door's
//     caller check before the screens start: a file the program cannot
//     load names no SysOp there (the screens then meet the failure itself).
// dacfg's main also closes the files on its way out after a signal or an
// unknown failure, where a failure to close has nothing left to report to.
#pragma once

#include <source_location>
#include <string>

#include "base/error.hpp"

namespace dacfg {

struct FatalErrorException : Error {
  FatalErrorException(ErrorCode error, std::source_location site)
      : Error(error), code(error), where(site) {}
  // The message of the code.
  const char* what() const noexcept override { return ErrorMessageOf(code); }

  ErrorCode code;
  std::source_location where;
};

[[noreturn]] void FatalError(ErrorCode code,
                             std::source_location where = std::source_location::current());

// The line of the report: message, " in module ", the 8-character module
// name, " at address " and the location as HHHH:HHHH, all derived from the
// raising site.
std::string FatalReportLine(const FatalErrorException& e);

}  // namespace dacfg
