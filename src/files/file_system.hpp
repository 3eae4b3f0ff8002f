// SPDX-License-Identifier: MIT
// The operating system's file calls, behind one seam so that tests can make
// any of them fail: a file system that opens files and works on names, and
// the open file it hands back. And the one mapping from the operating
// system's error numbers to the program's error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"

namespace dacfg {

// An advisory whole-file lock: many shared holders, or one exclusive one.
// The program takes each lock two ways, as a flock(2) lock and as a POSIX
// open-file-description lock (fcntl F_OFD_SETLK) over the whole file, so that
// another program sees it whichever way it locks. Both belong to the open
// file, not to a name or a process.
enum class LockKind { kShared, kExclusive };

// How the file system that holds a file locks it.
enum class Locking {
  // flock and fcntl locks are locks of their own, both advisory: a local
  // file system.
  kLocal,
  // flock is emulated as a fcntl byte-range lock over the whole file, so the
  // two are one lock at the server (NFS since Linux 2.6.12); fcntl locks
  // reach the server, advisory.
  kOneLock,
  // As kOneLock, but the server's byte-range locks are mandatory (SMB): a
  // shared lock refuses every write, even through the descriptor that holds
  // it, and only an exclusive lock lets its holder write.
  kMandatory,
};

// What kind of thing a name or an open file is.
enum class FileType { kRegular, kDirectory, kOther };

// A time of the file system: seconds and nanoseconds since the epoch.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// fstat(2) of an open file, as far as the program looks at it.
struct FileStatus {
  std::int64_t size = 0;
  FileType type = FileType::kOther;
  unsigned mode = 0;   // the permission bits
  unsigned owner = 0;  // the owner's user id
  unsigned group = 0;  // the group's id
  FileTime modified;   // the last change of the bytes
  FileTime changed;    // the last change of the bytes or of the entry (inode)

  bool regular() const { return type == FileType::kRegular; }
};

// statvfs(2) of a file system, as far as the program looks at it.
struct FileSpace {
  std::int64_t available = 0;   // the bytes this process may still fill
  std::int64_t block_size = 1;  // the unit they are given in (f_frsize)
  std::uint64_t id = 0;         // which file system it is (f_fsid)
};

// A POSIX lock that is in the way (F_OFD_GETLK).
struct RangeLockHolder {
  bool held = false;
  LockKind kind = LockKind::kShared;
  int pid = 0;  // the holding process for a fcntl or lockf lock; 0 when unknown
};

// Every call of the seam returns a non-negative result on success and minus
// the errno value on failure. Interrupted calls are retried by the
// implementation.
//
// This is the system-call edge, and -errno goes no further than files/: the
// record files, the locks and the backups turn each error into the
// program's error code where it arises (FileErrorCode, below) and end the
// operation with FatalError, or let it pass where it is no failure of
// theirs (a lock the file system does not offer). The door's drop file is
// read through it too, and turned into a message of its own there.

class File;

// The result of an open: the file, or minus the errno value why not.
struct Opened {
  std::unique_ptr<File> file;  // null when the open failed
  int error = 0;               // minus the errno value then, 0 otherwise

  bool is_open() const { return file != nullptr; }
};

// One open file, owned: whoever holds it closes it by letting it go, however
// the scope is left (a failure, a signal's TerminationRequested), so no path
// forgets a close. Close() closes it sooner and says how the close went, for
// a file whose close may report a failure of its writes; every other call
// on a closed file fails with -EBADF.
class File {
 public:
  File() = default;
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&&) = delete;
  File& operator=(File&&) = delete;

  // pread(2): one positioned read; gives the byte count.
  virtual std::int64_t ReadAt(std::uint8_t* data, std::size_t size, std::int64_t offset) = 0;
  // read(2): one read at the file's offset, for input that may be a pipe or
  // a terminal; gives the byte count, 0 at the end.
  virtual std::int64_t Read(std::uint8_t* data, std::size_t size) = 0;
  // pwrite(2): one positioned write; gives the byte count.
  virtual std::int64_t WriteAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) = 0;
  // fstat(2).
  virtual int Status(FileStatus& status) = 0;
  // fallocate(2) with FALLOC_FL_KEEP_SIZE: gives the range disk space of
  // its own without changing the file's length, so that a later write past
  // the end finds it there. Where there is no fallocate, posix_fallocate,
  // which grows the file with zero bytes when the range ends beyond it.
  // -EOPNOTSUPP where the file system cannot do it. Either way the file's
  // modification and change times move, as for a write.
  virtual int ReserveKeepingSize(std::int64_t offset, std::int64_t size) = 0;
  // ftruncate(2).
  virtual int Truncate(std::int64_t size) = 0;
  // fsync(2).
  virtual int Sync() = 0;
  // fdatasync(2).
  virtual int SyncData() = 0;
  // lseek(2); gives the new offset. For SEEK_DATA and SEEK_HOLE.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
  // flock(2) without waiting; -EWOULDBLOCK when another open file holds a
  // lock that conflicts.
  virtual int Lock(LockKind kind) = 0;
  // flock(2) LOCK_UN.
  virtual int Unlock() = 0;
  // fcntl(F_OFD_SETLK) over the whole file, without waiting; -EWOULDBLOCK
  // when another open file holds a lock that conflicts.
  virtual int LockRange(LockKind kind) = 0;
  // fcntl(F_OFD_SETLK, F_UNLCK) over the whole file.
  virtual int UnlockRange() = 0;
  // fcntl(F_OFD_GETLK) over the whole file: the lock that would stop `kind`.
  virtual int RangeLockHolderOf(LockKind kind, RangeLockHolder& holder) = 0;
  // fcntl(F_SETLK) over the whole file, without waiting: a classic POSIX
  // lock, which belongs to the process (it ends with the first close of the
  // file in the process) and which F_OFD_GETLK reports with the process's
  // id. -EWOULDBLOCK when another process holds a lock that conflicts.
  virtual int LockForProcess(LockKind kind) = 0;
  // How the file system of the file locks (fstatfs(2)'s type); kLocal when
  // it cannot be told.
  virtual Locking LockingOf() = 0;
  // fcntl(F_DUPFD_CLOEXEC): a second owner of the same open file, whose
  // locks are this one's (they end when both are closed).
  virtual Opened Duplicate() = 0;
  // isatty(3): whether the file is a terminal.
  virtual bool IsTerminal() = 0;
  // A terminal's echo off (tcsetattr(3)), a line feed still echoed so that
  // the typed line ends on the screen; what is typed before is dropped. The
  // modes found are kept, and until EchoOn a signal that would end or stop
  // the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP; an ignored one
  // stays ignored) puts them back first. -ENOTTY for a file that is no
  // terminal, -EBUSY while another file's echo is off.
  virtual int EchoOff() = 0;
  // The modes EchoOff kept put back, and those signals' handling as it was
  // before; 0 also when this file's echo was not off. Letting the file go
  // does it too.
  virtual int EchoOn() = 0;
  // close(2): 0, or minus the errno of the close (the file is closed either
  // way); 0 again once closed.
  virtual int Close() = 0;
};

// A file's echo off while this lives (File::EchoOff); nothing for a file
// that is no terminal.
class NoEcho {
 public:
  explicit NoEcho(File& file) : file_(file), off_(file.EchoOff() == 0) {}
  ~NoEcho() {
    if (off_) file_.EchoOn();
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  NoEcho(NoEcho&&) = delete;
  NoEcho& operator=(NoEcho&&) = delete;

 private:
  File& file_;
  bool off_;
};

// The names of the file system: what opens a file, and what works on names
// and directories rather than on an open file.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2) with the given flags (O_CLOEXEC is added) and mode.
  virtual Opened Open(const std::string& name, int flags, unsigned mode) = 0;
  // The program's standard input as a file to read: letting it go leaves
  // the descriptor open.
  virtual std::unique_ptr<File> StandardInput() = 0;
  // fsync(2) of the directory that holds `name` (its directory part, or the
  // current directory).
  virtual int SyncDirectoryOf(const std::string& name) = 0;
  // rename(2), replacing `to`.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // unlink(2).
  virtual int Remove(const std::string& name) = 0;
  // chdir(2).
  virtual int ChangeDirectory(const std::string& name) = 0;
  // The names in the current directory ("." and ".." left out); empty when
  // the directory cannot be listed.
  virtual std::vector<std::string> ListCurrentDirectory() = 0;
  // The largest size a file of this process may reach (ulimit -f,
  // RLIMIT_FSIZE); INT64_MAX when there is no limit.
  virtual std::int64_t FileSizeLimit() = 0;
  // statvfs(2) of the file system that holds `name` (a link followed): what
  // a change may still fill, found without changing a thing; -EOPNOTSUPP
  // for a file system that tells no size.
  virtual int SpaceOf(const std::string& name, FileSpace& space) = 0;
};

// The real calls of a POSIX system; its files are descriptors.
class PosixFileSystem : public FileSystem {
 public:
  Opened Open(const std::string& name, int flags, unsigned mode) override;
  std::unique_ptr<File> StandardInput() override;
  int SyncDirectoryOf(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  int ChangeDirectory(const std::string& name) override;
  std::vector<std::string> ListCurrentDirectory() override;
  std::int64_t FileSizeLimit() override;
  int SpaceOf(const std::string& name, FileSpace& space) override;
};

// The directory that holds `name`: its directory part ("/" for a name in the
// root), or "." for a name without one.
std::string DirectoryOf(const std::string& name);

// Reads from the file's offset until `size` bytes are in `data` or the file
// ends, however many reads that takes: the byte count, or minus the errno of
// a read that failed.
std::int64_t ReadUntilFull(File& file, std::uint8_t* data, std::size_t size);

// Flushes the directory that holds `name`, as a new or renamed name needs.
// 0 also where the directory cannot be flushed and the write must go on: a
// file system that does not sync directories (EINVAL, ENOTSUP, EOPNOTSUPP,
// ENOSYS, EBADF: network and shared-folder mounts among them) and a
// directory the program may not read (EACCES). Minus the errno otherwise
// (EIO, ...).
int SyncDirectory(FileSystem& fs, const std::string& name);

// -C DIR: makes `directory` the current directory. Nothing when it is; the
// message otherwise ("-C DIR: No such file or directory"), without the
// program's name.
std::optional<std::string> EnterDirectory(FileSystem& fs, const std::string& directory);

// What the program was doing when the operating system reported an error.
enum class FileOperation { kOpen, kCreate, kRead, kWrite, kLength, kSync, kClose };

// The program's error code for errno value error raised by operation.
ErrorCode FileErrorCode(FileOperation operation, int error);

}  // namespace dacfg
