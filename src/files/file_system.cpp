// SPDX-License-Identifier: MIT
#include "files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>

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

// An open descriptor. A borrowed one (standard input) is never closed here.
class PosixFile : public File {
 public:
  PosixFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~PosixFile() override { Close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  PosixFile(PosixFile&&) = delete;
  PosixFile& operator=(PosixFile&&) = delete;

  std::int64_t ReadAt(std::uint8_t* data, std::size_t size, std::int64_t offset) override;
  std::int64_t Read(std::uint8_t* data, std::size_t size) override;
  std::int64_t WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) override;
  int Status(FileStatus& status) override;
  int ReserveKeepingSize(std::int64_t offset, std::int64_t size) override;
  int Truncate(std::int64_t size) override;
  int Sync() override;
  int SyncData() override;
  std::int64_t Seek(std::int64_t offset, int whence) override;
  int Lock(LockKind kind) override;
  int Unlock() override;
  int LockRange(LockKind kind) override;
  int UnlockRange() override;
  int RangeLockHolderOf(LockKind kind, RangeLockHolder& holder) override;
  int LockForProcess(LockKind kind) override;
  Locking LockingOf() override;
  Opened Duplicate() override;
  bool IsTerminal() override;
  int EchoOff() override;
  int EchoOn() override;
  int Close() override;

 private:
  int fd_;
  bool owned_;
  bool echo_off_ = false;  // this file's EchoOff holds the terminal
};

Opened Descriptor(int fd) {
  if (fd < 0) return {nullptr, fd};
  return {std::make_unique<PosixFile>(fd, true), 0};
}

FileTime TimeOf(const timespec& t) {
  return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::int64_t>(t.tv_nsec)};
}

FileType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::kRegular;
  if (S_ISDIR(mode)) return FileType::kDirectory;
  return FileType::kOther;
}

}  // namespace

Opened PosixFileSystem::Open(const std::string& name, int flags, unsigned mode) {
  for (;;) {
    // Opening never waits: a FIFO of the name opens at once whoever is at
    // its other end (and is then refused as no plain file), and a terminal
    // of the name does not become the program's. A plain file's reads and
    // writes are not changed by O_NONBLOCK.
    const int fd =
        ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd >= 0) return Descriptor(fd);
    if (errno != EINTR) return {nullptr, -errno};
  }
}

std::unique_ptr<File> PosixFileSystem::StandardInput() {
  return std::make_unique<PosixFile>(STDIN_FILENO, false);
}

std::int64_t PosixFile::ReadAt(std::uint8_t* data, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

std::int64_t PosixFile::Read(std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

std::int64_t PosixFile::WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int PosixFile::Status(FileStatus& status) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -errno;
  status.size = static_cast<std::int64_t>(st.st_size);
  status.type = TypeOf(st.st_mode);
  status.mode = static_cast<unsigned>(st.st_mode) & 07777U;
  status.owner = static_cast<unsigned>(st.st_uid);
  status.group = static_cast<unsigned>(st.st_gid);
  status.modified = TimeOf(st.st_mtim);
  status.changed = TimeOf(st.st_ctim);
  return 0;
}

int PosixFile::ReserveKeepingSize(std::int64_t offset, std::int64_t size) {
#ifdef __linux__
  for (;;) {
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(size)) == 0) {
      return 0;
    }
    if (errno != EINTR) return -errno;
  }
#else
  for (;;) {
    // posix_fallocate gives the error number rather than setting errno.
    const int error = ::posix_fallocate(fd_, static_cast<off_t>(offset), static_cast<off_t>(size));
    if (error != EINTR) return -error;
  }
#endif
}

int PosixFile::Truncate(std::int64_t size) {
  for (;;) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFile::Sync() {
  for (;;) {
    if (::fsync(fd_) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFile::SyncData() {
  for (;;) {
    if (::fdatasync(fd_) == 0) return 0;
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

std::int64_t ReadUntilFull(File& file, std::uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n = file.Read(data + got, size - got);
    if (n < 0) return n;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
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

std::int64_t PosixFile::Seek(std::int64_t offset, int whence) {
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return at >= 0 ? static_cast<std::int64_t>(at) : -errno;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::Remove(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : -errno;
}

int PosixFile::Close() {
  if (fd_ < 0) return 0;
  EchoOn();
  const int fd = fd_;
  fd_ = -1;
  if (!owned_) return 0;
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

Opened PosixFile::Duplicate() {
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return Descriptor(copy >= 0 ? copy : -errno);
}

int PosixFile::Lock(LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(fd_, operation) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int PosixFile::Unlock() {
  for (;;) {
    if (::flock(fd_, LOCK_UN) == 0) return 0;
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

// The terminal whose echo is off, and the modes to put back: set before the
// handlers go in, read by them.
int quiet_fd = -1;
termios modes_before{};
volatile std::sig_atomic_t echo_is_off = 0;

// The signals that end or stop the program, and their handling before.
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
std::array<struct sigaction, kEndingSignals.size()> handling_before{};
std::array<bool, kEndingSignals.size()> handled{};

// The signal's default is back (SA_RESETHAND) and the signal held while this
// runs, so it ends or stops the program as it returns.
extern "C" void PutModesBack(int signal) {
  if (echo_is_off != 0) ::tcsetattr(quiet_fd, TCSANOW, &modes_before);
  ::raise(signal);
}

void HandleEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction before {};
    handled[i] = false;
    if (::sigaction(kEndingSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = PutModesBack;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    handled[i] = ::sigaction(kEndingSignals[i], &action, &handling_before[i]) == 0;
  }
}

void RestoreEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (handled[i]) ::sigaction(kEndingSignals[i], &handling_before[i], nullptr);
    handled[i] = false;
  }
}

int SetModes(int fd, const termios& modes) {
  for (;;) {
    if (::tcsetattr(fd, TCSAFLUSH, &modes) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

}  // namespace

bool PosixFile::IsTerminal() { return fd_ >= 0 && ::isatty(fd_) != 0; }

int PosixFile::EchoOff() {
  if (echo_is_off != 0) return -EBUSY;
  termios modes{};
  if (::tcgetattr(fd_, &modes) != 0) return -errno;
  quiet_fd = fd_;
  modes_before = modes;
  echo_is_off = 1;
  echo_off_ = true;
  HandleEndingSignals();
  termios quiet = modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  const int set = SetModes(fd_, quiet);
  if (set != 0) EchoOn();
  return set;
}

int PosixFile::EchoOn() {
  if (!echo_off_) return 0;
  const int set = SetModes(fd_, modes_before);
  RestoreEndingSignals();
  echo_is_off = 0;
  echo_off_ = false;
  return set;
}

int PosixFile::LockRange(LockKind kind) {
  struct flock lock {};
  return RangeLockCall(fd_, F_OFD_SETLK, RangeLockType(kind), lock);
}

int PosixFile::UnlockRange() {
  struct flock lock {};
  return RangeLockCall(fd_, F_OFD_SETLK, F_UNLCK, lock);
}

int PosixFile::RangeLockHolderOf(LockKind kind, RangeLockHolder& holder) {
  struct flock lock {};
  const int result = RangeLockCall(fd_, F_OFD_GETLK, RangeLockType(kind), lock);
  if (result < 0) return result;
  holder.held = lock.l_type != F_UNLCK;
  holder.kind = lock.l_type == F_WRLCK ? LockKind::kExclusive : LockKind::kShared;
  holder.pid = lock.l_pid > 0 ? static_cast<int>(lock.l_pid) : 0;
  return 0;
}

int PosixFile::LockForProcess(LockKind kind) {
  struct flock lock {};
  return RangeLockCall(fd_, F_SETLK, RangeLockType(kind), lock);
}

Locking PosixFile::LockingOf() {
#ifdef __linux__
  // The file system types of statfs(2).
  constexpr unsigned long kNfs = 0x6969;
  constexpr unsigned long kCifs = 0xFF534D42;
  constexpr unsigned long kSmb2 = 0xFE534D42;
  struct statfs info {};
  if (::fstatfs(fd_, &info) != 0) return Locking::kLocal;
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  if (type == kNfs) return Locking::kOneLock;
  if (type == kCifs || type == kSmb2) return Locking::kMandatory;
#endif
  return Locking::kLocal;
}

std::int64_t PosixFileSystem::FileSizeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

int PosixFileSystem::SpaceOf(const std::string& name, FileSpace& space) {
  struct statvfs info {};
  for (;;) {
    if (::statvfs(name.c_str(), &info) == 0) break;
    if (errno != EINTR) return -errno;
  }
  // A file system that tells no size (some network and user-space ones)
  // cannot say what is free either.
  if (info.f_blocks == 0) return -EOPNOTSUPP;
  // The blocks kept for the superuser are the superuser's to fill.
  const std::uint64_t blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
  const std::uint64_t unit =
      std::max<std::uint64_t>(1, info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
  const auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  space.block_size = static_cast<std::int64_t>(std::min(unit, most));
  space.available = static_cast<std::int64_t>(blocks > most / unit ? most : blocks * unit);
  space.id = static_cast<std::uint64_t>(info.f_fsid);
  return 0;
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
