// SPDX-License-Identifier: MIT
#include "files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>

namespace dacfg {

namespace {

// ENOMEDIUM and EMEDIUMTYPE are Linux names; elsewhere they do not occur.
#ifdef ENOMEDIUM
constexpr int kNoMedium = ENOMEDIUM;
#else
constexpr int kNoMedium = -1;
#endif
#ifdef EMEDIUMTYPE
constexpr int kMediumType = EMEDIUMTYPE;
#else
constexpr int kMediumType = -1;
#endif

bool IsPositioning(FileOperation operation) {
  return operation == FileOperation::kRead || operation == FileOperation::kWrite ||
         operation == FileOperation::kLength;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fs_ = other.fs_;
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  return fs_->Close(Release());
}

int PosixFileSystem::Open(const std::string& name, int flags, unsigned mode) {
  for (;;) {
    // Opening never waits: a FIFO of the name opens at once whoever is at
    // its other end (and is then refused as no plain file), and a terminal
    // of the name does not become the program's. A plain file's reads and
    // writes are not changed by O_NONBLOCK.
    const int fd =
        ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
  }
}

std::int64_t PosixFileSystem::ReadAt(int fd, std::uint8_t* data, std::size_t size,
                                     std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

std::int64_t PosixFileSystem::Read(int fd, std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

std::int64_t PosixFileSystem::WriteAt(int fd, const std::uint8_t* data, std::size_t size,
                                      std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int PosixFileSystem::Status(int fd, FileStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -errno;
  status.size = static_cast<std::int64_t>(st.st_size);
  status.regular = S_ISREG(st.st_mode);
  status.mode = static_cast<unsigned>(st.st_mode) & 07777U;
  return 0;
}

int PosixFileSystem::ReserveKeepingSize(int fd, std::int64_t offset, std::int64_t size) {
#ifdef __linux__
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(size)) == 0) {
      return 0;
    }
    if (errno != EINTR) return -errno;
  }
#else
  for (;;) {
    // posix_fallocate gives the error number rather than setting errno.
    const int error = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size));
    if (error != EINTR) return -error;
  }
#endif
}

int PosixFileSystem::Truncate(int fd, std::int64_t size) {
  for (;;) {
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFileSystem::Sync(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFileSystem::SyncData(int fd) {
  for (;;) {
    if (::fdatasync(fd) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

int PosixFileSystem::SyncDirectoryOf(const std::string& name) {
  const int fd = ::open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  int result = 0;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      result = -errno;
      break;
    }
  }
  ::close(fd);
  return result;
}

int SyncDirectory(FileSystem& fs, const std::string& name) {
  const int synced = fs.SyncDirectoryOf(name);
  switch (-synced) {
    case EINVAL:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOSYS:
    case EBADF:
    case EACCES:
      return 0;
    default:
      return synced;
  }
}

std::int64_t PosixFileSystem::Seek(int fd, std::int64_t offset, int whence) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  return at >= 0 ? static_cast<std::int64_t>(at) : -errno;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::Remove(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::Close(int fd) {
  // On Linux the descriptor is gone even when close is interrupted, so an
  // interrupted close is not repeated.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return -errno;
}

int PosixFileSystem::ChangeDirectory(const std::string& name) {
  return ::chdir(name.c_str()) == 0 ? 0 : -errno;
}

std::vector<std::string> PosixFileSystem::ListCurrentDirectory() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int PosixFileSystem::Duplicate(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return copy >= 0 ? copy : -errno;
}

int PosixFileSystem::Lock(int fd, LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFileSystem::Unlock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_UN) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

namespace {

int RangeLockCall(int fd, int command, short type, struct flock& lock) {
  lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) return 0;
    if (errno == EACCES || errno == EAGAIN) return -EWOULDBLOCK;
    if (errno != EINTR) return -errno;
  }
}

short RangeLockType(LockKind kind) { return kind == LockKind::kShared ? F_RDLCK : F_WRLCK; }

}  // namespace

int PosixFileSystem::LockRange(int fd, LockKind kind) {
  struct flock lock {};
  return RangeLockCall(fd, F_OFD_SETLK, RangeLockType(kind), lock);
}

int PosixFileSystem::UnlockRange(int fd) {
  struct flock lock {};
  return RangeLockCall(fd, F_OFD_SETLK, F_UNLCK, lock);
}

int PosixFileSystem::RangeLockHolderOf(int fd, LockKind kind, RangeLockHolder& holder) {
  struct flock lock {};
  const int result = RangeLockCall(fd, F_OFD_GETLK, RangeLockType(kind), lock);
  if (result < 0) return result;
  holder.held = lock.l_type != F_UNLCK;
  holder.kind = lock.l_type == F_WRLCK ? LockKind::kExclusive : LockKind::kShared;
  holder.pid = lock.l_pid > 0 ? static_cast<int>(lock.l_pid) : 0;
  return 0;
}

Locking PosixFileSystem::LockingOf(int fd) {
#ifdef __linux__
  // The file system types of statfs(2).
  constexpr unsigned long kNfs = 0x6969;
  constexpr unsigned long kCifs = 0xFF534D42;
  constexpr unsigned long kSmb2 = 0xFE534D42;
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return Locking::kLocal;
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  if (type == kNfs) return Locking::kOneLock;
  if (type == kCifs || type == kSmb2) return Locking::kMandatory;
#else
  (void)fd;
#endif
  return Locking::kLocal;
}

std::string PosixFileSystem::ProcessName(int pid) {
  if (pid <= 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::int64_t PosixFileSystem::FileSizeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

std::int64_t PosixFileSystem::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PosixFileSystem::SleepMs(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

ErrorCode FileErrorCode(FileOperation operation, int error) {
  const bool opening = operation == FileOperation::kOpen || operation == FileOperation::kCreate;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // A name that cannot be found: a directory part that does not exist.
      if (opening) return ErrorCode::kPathNotFound;
      break;
    case ENAMETOOLONG:
      return ErrorCode::kBadFileNameOrNumber;
    case EROFS:  // write-protected disk
    case EPERM:  // immutable or sealed file
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:  // locked or in use by another program
      return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      // No room for a new directory entry, or no room for the data.
      return operation == FileOperation::kCreate ? ErrorCode::kTooManyFiles : ErrorCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case EIO:
      return ErrorCode::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return ErrorCode::kDiskNotReady;
    case EFBIG:
      // A write past the file-size limit (ulimit -f): the disk is full as
      // far as the program may fill it.
      if (operation == FileOperation::kWrite) return ErrorCode::kDiskFull;
      [[fallthrough]];
    case EINVAL:
    case EOVERFLOW:
    case ESPIPE:
      // The position of the record cannot be set.
      if (IsPositioning(operation)) return ErrorCode::kBadRecordNumber;
      break;
    default:
      if (error == kNoMedium) return ErrorCode::kDiskNotReady;
      if (error == kMediumType) return ErrorCode::kDiskMediaError;
      break;
  }
  // EACCES, EISDIR, EBADF (a write to a file opened for reading) and every
  // other refusal.
  if (operation == FileOperation::kLength) return ErrorCode::kBadRecordNumber;
  return ErrorCode::kPathFileAccessError;
}

std::optional<std::string> EnterDirectory(FileSystem& fs, const std::string& directory) {
  const int result = fs.ChangeDirectory(directory);
  if (result == 0) return std::nullopt;
  return "-C " + directory + ": " + std::strerror(-result);
}

}  // namespace dacfg
