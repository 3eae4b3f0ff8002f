// SPDX-License-Identifier: MIT
// Helpers for tests of the record files: file bytes and a file system whose calls can be made to
// fail with any errno.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.hpp"
#include "files/file_system.hpp"
#include "support/fatal_code.hpp"
#include "support/interposed_file_system.hpp"
#include "support/scratch_files.hpp"

namespace dacfg::test {

using Bytes = std::vector<std::uint8_t>;

// ReadFile and WriteFile with the bytes as numbers; a missing file reads as
// no bytes.
inline Bytes ReadBytes(const std::filesystem::path& p) {
  const std::string bytes = ReadFile(p).value_or(std::string());
  return Bytes(bytes.begin(), bytes.end());
}

inline void WriteBytes(const std::filesystem::path& p, const Bytes& bytes) {
  WriteFile(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes 0, 1, 2, ... (mod 251) so that every offset is recognisable.
inline Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251);
  return b;
}

// The real calls, with any of them replaced by an errno value (or, for
// writes, by a short count) when a test asks for it.
class FailingFileSystem : public InterposedFileSystem {
 public:
  // open with these access flags (O_RDWR, O_WRONLY, O_RDONLY; O_CREAT for
  // the creation) fails with the errno.
  std::map<int, int> open_errors;
  int read_error = 0;
  int write_error = 0;
  std::int64_t short_write = -1;  // when >= 0, the next write writes only this many bytes
  int reserve_error = 0;
  int status_error = 0;
  int sync_error = 0;
  int directory_sync_error = 0;  // a flush of a directory fails with it
  int close_error = 0;
  int rename_error = 0;
  std::int64_t file_size_limit = -1;  // when >= 0, the process's file-size limit
  std::int64_t free_space = -1;       // when >= 0, the bytes every file system has free
  Locking locking = Locking::kLocal;  // the file system's kind of locks
  int flock_error = 0;                // flock(2) fails with it
  int range_lock_error = 0;           // F_OFD_SETLK fails with it

  std::vector<int> open_flags;  // the flags of every Open, in order
  int reads = 0;
  int writes = 0;
  int syncs = 0;
  int data_syncs = 0;
  int directory_syncs = 0;
  int reserves = 0;
  int truncates = 0;
  int closes = 0;
  int flocks = 0;         // flock(2) calls that take a lock
  int range_locks = 0;    // F_OFD_SETLK calls that take a lock
  int range_unlocks = 0;  // and that let one go

  Opened Open(const std::string& name, int flags, unsigned mode) override {
    open_flags.push_back(flags);
    const int key = (flags & O_CREAT) ? O_CREAT : (flags & O_ACCMODE);
    if (const auto it = open_errors.find(key); it != open_errors.end()) {
      return {nullptr, -it->second};
    }
    return InterposedFileSystem::Open(name, flags, mode);
  }
  std::int64_t ReadAt(File& file, std::uint8_t* data, std::size_t size,
                      std::int64_t offset) override {
    ++reads;
    if (read_error != 0) return -read_error;
    return InterposedFileSystem::ReadAt(file, data, size, offset);
  }
  std::int64_t Read(File& file, std::uint8_t* data, std::size_t size) override {
    ++reads;
    if (read_error != 0) return -read_error;
    return InterposedFileSystem::Read(file, data, size);
  }
  std::int64_t WriteAt(File& file, const std::uint8_t* data, std::size_t size,
                       std::int64_t offset) override {
    ++writes;
    if (write_error != 0) return -write_error;
    if (short_write >= 0) {
      const auto count = static_cast<std::size_t>(short_write);
      short_write = -1;
      return InterposedFileSystem::WriteAt(file, data, std::min(count, size), offset);
    }
    return InterposedFileSystem::WriteAt(file, data, size, offset);
  }
  int Status(File& file, FileStatus& status) override {
    if (status_error != 0) return -status_error;
    return InterposedFileSystem::Status(file, status);
  }
  int ReserveKeepingSize(File& file, std::int64_t offset, std::int64_t size) override {
    ++reserves;
    if (reserve_error != 0) return -reserve_error;
    return InterposedFileSystem::ReserveKeepingSize(file, offset, size);
  }
  int Truncate(File& file, std::int64_t size) override {
    ++truncates;
    return InterposedFileSystem::Truncate(file, size);
  }
  int Sync(File& file) override {
    ++syncs;
    if (sync_error != 0) return -sync_error;
    return InterposedFileSystem::Sync(file);
  }
  int SyncData(File& file) override {
    ++data_syncs;
    if (sync_error != 0) return -sync_error;
    return InterposedFileSystem::SyncData(file);
  }
  int SyncDirectoryOf(const std::string& name) override {
    ++directory_syncs;
    if (directory_sync_error != 0) return -directory_sync_error;
    return InterposedFileSystem::SyncDirectoryOf(name);
  }
  std::int64_t FileSizeLimit() override {
    return file_size_limit >= 0 ? file_size_limit : InterposedFileSystem::FileSizeLimit();
  }
  int SpaceOf(const std::string& name, FileSpace& space) override {
    const int result = InterposedFileSystem::SpaceOf(name, space);
    if (result == 0 && free_space >= 0) space.available = free_space;
    return result;
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (rename_error != 0) return -rename_error;
    return InterposedFileSystem::Rename(from, to);
  }
  Locking LockingOf(File& /*file*/) override { return locking; }
  int Lock(File& file, LockKind kind) override {
    ++flocks;
    if (flock_error != 0) return -flock_error;
    return InterposedFileSystem::Lock(file, kind);
  }
  int LockRange(File& file, LockKind kind) override {
    ++range_locks;
    if (range_lock_error != 0) return -range_lock_error;
    return InterposedFileSystem::LockRange(file, kind);
  }
  int UnlockRange(File& file) override {
    ++range_unlocks;
    return InterposedFileSystem::UnlockRange(file);
  }
  int Close(File& file) override {
    ++closes;
    const int result = InterposedFileSystem::Close(file);
    return close_error != 0 ? -close_error : result;
  }
};

}  // namespace dacfg::test
