// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: reading the fuzzer's bytes as values and
// keys, a scratch directory, and a check that stops the run with a message.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "base/fatal_error.hpp"
#include "support/headless.hpp"
#include "support/scratch_files.hpp"

namespace dacfg::fuzz {

// A broken invariant: says which and aborts, so libFuzzer keeps the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The fuzzer's bytes, taken from the front; zero bytes once they run out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::size_t Left() const { return size_ - pos_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
  int Int(int from, int to) { return from + Byte() % (to - from + 1); }
  std::string Bytes(std::size_t n) {
    n = std::min(n, Left());
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  std::string Rest() { return Bytes(Left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Every remaining byte becomes a key: 0 to 7 the keys the screens know by
// name (0 followed by any scan code for the other extended keys), every
// other byte that character.
inline void QueueKeys(test::ScriptedKeyboard& keyboard, Input& in) {
  while (!in.Empty()) {
    const std::uint8_t b = in.Byte();
    switch (b) {
      case 0:
        keyboard.Queue(KeyEvent{0, in.Byte()});
        break;
      case 1:
        keyboard.Type(test::kUp);
        break;
      case 2:
        keyboard.Type(test::kDown);
        break;
      case 3:
        keyboard.Type(test::kLeft);
        break;
      case 4:
        keyboard.Type(test::kRight);
        break;
      case 5:
        keyboard.Type(test::kEnter);
        break;
      case 6:
        keyboard.Type(test::kEscape);
        break;
      case 7:
        keyboard.Type(test::kBackspace);
        break;
      default:
        keyboard.Queue(KeyEvent{b, 0});
    }
  }
}

// The messages a record file can end the program with.
inline bool IsFileTableCode(ErrorCode code) {
  for (const ErrorCode c :
       {ErrorCode::kBadFileNameOrNumber, ErrorCode::kFileAlreadyOpen, ErrorCode::kDeviceIoError,
        ErrorCode::kBadRecordLength, ErrorCode::kDiskFull, ErrorCode::kBadRecordNumber,
        ErrorCode::kTooManyFiles, ErrorCode::kPermissionDenied, ErrorCode::kDiskNotReady,
        ErrorCode::kDiskMediaError, ErrorCode::kPathFileAccessError, ErrorCode::kPathNotFound,
        ErrorCode::kIllegalFunctionCall}) {
    if (code == c) return true;
  }
  return false;
}

// Makes a fresh directory (in memory where /dev/shm exists) the current
// directory, once per process; the targets keep their files there. It is
// removed when the process ends.
inline void EnterScratchDirectory() {
  static const test::ScratchDirectory directory(std::filesystem::exists("/dev/shm")
                                                    ? std::filesystem::path("/dev/shm")
                                                    : std::filesystem::path());
}

// The console's cursor is on the screen and its attribute matches its colours.
inline void RequireConsoleSane(const Console& console) {
  const ConsoleState& s = console.state();
  Require(s.row >= 1 && s.row <= kRows, "cursor row on the screen");
  Require(s.column >= 1 && s.column <= kColumns + 1, "cursor column on the screen");
  Require(s.attribute == AttributeOf(s.foreground, s.background), "attribute of the colours");
}

}  // namespace dacfg::fuzz
