// SPDX-License-Identifier: MIT
// The one way the program reports a failure: FatalError throws a
// FatalErrorException that only main catches; main writes the report on the
// console, closes every file, restores the terminal and exits with the code.
#pragma once

#include <source_location>
#include <string>

namespace dacfg {

enum class ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kBadFileNameOrNumber = 52,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

struct FatalErrorException {
  ErrorCode code;
  std::source_location where;
};

[[noreturn]] void FatalError(ErrorCode code,
                             std::source_location where = std::source_location::current());

// The message of a code; "Unprintable error" for a code without one.
std::string ErrorMessage(int code);

// The line of the report: message, " in module ", the 8-character module
// name, " at address " and the location as HHHH:HHHH, all derived from the
// raising site.
std::string FatalReportLine(const FatalErrorException& e);

}  // namespace dacfg
