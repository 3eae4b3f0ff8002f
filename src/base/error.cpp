// SPDX-License-Identifier: MIT
#include "base/error.hpp"

namespace dacfg {

// The switch has no default label, so a compiler that checks enum switches can point out a new
// ErrorCode left without a message. FatalErrorException::what passes the pointer on as it is, so
// each message must stay a string literal.
const char* ErrorMessageOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::kOverflow:
      return "Overflow";
    case ErrorCode::kBadFileNameOrNumber:
      return "Bad file name or number";
    case ErrorCode::kFileAlreadyOpen:
      return "File already open";
    case ErrorCode::kDeviceIoError:
      return "Device I/O error";
    case ErrorCode::kBadRecordLength:
      return "Bad record length";
    case ErrorCode::kDiskFull:
      return "Disk full";
    case ErrorCode::kBadRecordNumber:
      return "Bad record number";
    case ErrorCode::kTooManyFiles:
      return "Too many files";
    case ErrorCode::kPermissionDenied:
      return "Permission denied";
    case ErrorCode::kDiskNotReady:
      return "Disk not ready";
    case ErrorCode::kDiskMediaError:
      return "Disk-media error";
    case ErrorCode::kPathFileAccessError:
      return "Path/File access error";
    case ErrorCode::kPathNotFound:
      return "Path not found";
  }
  // An int cast to ErrorCode can hold a value with no label, such as 58, and ends up here.
  return "Unprintable error";
}

}  // namespace dacfg
