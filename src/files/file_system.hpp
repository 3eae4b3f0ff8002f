// The operating system's file calls, behind one seam so that tests can make
// any of them fail, and the one mapping from the operating system's error
// numbers to the program's error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"

namespace dacfg {

// An advisory whole-file lock (flock(2)): many shared holders, or one
// exclusive one. It belongs to the open file, not to a name or a process.
enum class LockKind { kShared, kExclusive };

struct FileStatus {
  std::int64_t size = 0;
  bool regular = false;
};

// Every call returns a non-negative result on success and minus the errno
// value on failure. Interrupted calls are retried by the implementation.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // open(2) with the given flags (O_CLOEXEC is added) and mode; gives the fd.
  virtual int Open(const std::string& name, int flags, unsigned mode) = 0;
  // pread(2): one positioned read; gives the byte count.
  virtual std::int64_t ReadAt(int fd, std::uint8_t* data, std::size_t size,
                              std::int64_t offset) = 0;
  // pwrite(2): one positioned write; gives the byte count.
  virtual std::int64_t WriteAt(int fd, const std::uint8_t* data, std::size_t size,
                               std::int64_t offset) = 0;
  // fstat(2).
  virtual int Status(int fd, FileStatus& status) = 0;
  // fallocate(2) with no flags (posix_fallocate where there is no
  // fallocate): gives the range disk space of its own, growing the file with
  // zero bytes when the range ends beyond it. -EOPNOTSUPP where the file
  // system cannot do it.
  virtual int Reserve(int fd, std::int64_t offset, std::int64_t size) = 0;
  // ftruncate(2).
  virtual int Truncate(int fd, std::int64_t size) = 0;
  // fsync(2).
  virtual int Sync(int fd) = 0;
  // close(2); the fd is released even when an error is reported.
  virtual int Close(int fd) = 0;
  // The names in the current directory ("." and ".." left out); empty when
  // the directory cannot be listed.
  virtual std::vector<std::string> ListCurrentDirectory() = 0;
  // fcntl(F_DUPFD_CLOEXEC): a second descriptor of the same open file.
  virtual int Duplicate(int fd) = 0;
  // flock(2) without waiting; -EWOULDBLOCK when another open file holds a
  // lock that conflicts.
  virtual int Lock(int fd, LockKind kind) = 0;
  // Waits (sleeping, not spinning) up to about `limit_ms` for a lock that
  // conflicts to go away.
  virtual int LockWaiting(int fd, LockKind kind, int limit_ms) = 0;
};

// The real calls of a POSIX system.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::string& name, int flags, unsigned mode) override;
  std::int64_t ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset) override;
  std::int64_t WriteAt(int fd, const std::uint8_t* data, std::size_t size,
                       std::int64_t offset) override;
  int Status(int fd, FileStatus& status) override;
  int Reserve(int fd, std::int64_t offset, std::int64_t size) override;
  int Truncate(int fd, std::int64_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  std::vector<std::string> ListCurrentDirectory() override;
  int Duplicate(int fd) override;
  int Lock(int fd, LockKind kind) override;
  int LockWaiting(int fd, LockKind kind, int limit_ms) override;
};

// What the program was doing when the operating system reported an error.
enum class FileOperation { kOpen, kCreate, kRead, kWrite, kLength, kSync, kClose };

// The program's error code for errno value error raised by operation.
ErrorCode FileErrorCode(FileOperation operation, int error);

}  // namespace dacfg
