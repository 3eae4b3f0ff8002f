// SPDX-License-Identifier: MIT
// The program's error codes, their messages, and the one base of every error
// type the programs throw.
#pragma once

#include <exception>
#include <optional>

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

// The message of a code, a text that lives as long as the program;
// "Unprintable error" for a code without one.
const char* ErrorMessageOf(ErrorCode code);

// The base of every error the programs throw: what() says what failed, and
// error_code() gives the program's error code for a failure that has one
// (the code is then the exit status). A failure without one (a refused
// document or command, a signal) gives nothing: the layer that catches it
// knows its status. Where each is thrown and caught is written down in
// ARCHITECTURE.md.
class Error : public std::exception {
 public:
  std::optional<ErrorCode> error_code() const noexcept { return error_code_; }

 protected:
  Error() = default;
  explicit Error(ErrorCode code) noexcept : error_code_(code) {}

 private:
  std::optional<ErrorCode> error_code_;
};

}  // namespace dacfg
