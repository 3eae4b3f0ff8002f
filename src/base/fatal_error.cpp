// SPDX-License-Identifier: MIT
#include "base/fatal_error.hpp"

#include <cstdio>
#include <string_view>

namespace dacfg {

void FatalError(ErrorCode code, std::source_location where) {
  throw FatalErrorException{code, where};
}

std::string ErrorMessage(int code) {
  switch (static_cast<ErrorCode>(code)) {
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
  return "Unprintable error";
}

std::string FatalReportLine(const FatalErrorException& e) {
  // Module: the raising source file's name without folder and extension,
  // upper-cased, cut or blank-filled to 8 characters.
  std::string_view file = e.where.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  if (const auto dot = file.find('.'); dot != std::string_view::npos) file = file.substr(0, dot);
  std::string module(file.substr(0, 8));
  for (char& c : module) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  module.resize(8, ' ');
  // Address: a segment from the file name, the offset from the line.
  unsigned segment = 0;
  for (const char c : file) segment = (segment * 31u + static_cast<unsigned char>(c)) & 0xFFFFu;
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", segment, e.where.line() & 0xFFFFu);
  return ErrorMessage(static_cast<int>(e.code)) + " in module " + module + " at address " + address;
}

}  // namespace dacfg
