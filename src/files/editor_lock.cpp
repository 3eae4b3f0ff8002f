// SPDX-License-Identifier: MIT
#include "files/editor_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/fatal_error.hpp"

namespace dacfg {

namespace {

// Why a run may not make or write the lock file, and so may change nothing:
// this user or this mount may not write there, or there is no room left
// for an empty file.
bool MayNotWrite(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// The lock, without waiting: nothing when taken. On a local file system it
// is two, a flock lock, which a file open for reading only can take too
// (another user's lock file), and, on a file open for writing, a classic
// fcntl lock, so that the system names its holder to the next one (an OFD
// or flock lock belongs to no process). On a network mount flock is a
// fcntl lock itself, and would be a second lock of the program's own: the
// classic lock alone is taken there.
std::optional<LockConflict> TryEditorLock(File& file, bool writable, ProcessNames& names) {
  const bool local = file.LockingOf() == Locking::kLocal;
  int result = local ? file.Lock(LockKind::kExclusive) : 0;
  if (result == 0 && writable) {
    result = file.LockForProcess(LockKind::kExclusive);
    if (result != 0 && local) file.Unlock();
  }
  if (result == 0) return std::nullopt;
  // Never unlocked: a lock the file system refuses (ENOLCK) ends the run.
  if (result != -EWOULDBLOCK) FatalError(FileErrorCode(FileOperation::kOpen, -result));
  LockConflict conflict;
  conflict.kind = LockKind::kExclusive;
  conflict.by_posix = true;
  RangeLockHolder holder;
  // Over NFS or SMB the server may answer with a process of another
  // machine, which a local name would misname.
  if (local && file.RangeLockHolderOf(LockKind::kExclusive, holder) == 0 && holder.held) {
    conflict.pid = holder.pid;
    if (holder.pid != 0) conflict.process = names.NameOf(holder.pid);
  }
  return conflict;
}

}  // namespace

EditorRole EditorLock::Take(LockWait& wait) {
  // Never through a link (a planted one could make the name anywhere), and
  // never waiting on the open of a FIFO someone put there.
  Opened opened = fs_.Open(kEditorLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
  const bool writable = opened.is_open();
  if (opened.error == -EACCES || opened.error == -EPERM) {
    // Another user's lock file, which this one may read: a flock lock
    // holds it all the same, where there is one of its own.
    Opened readable = fs_.Open(kEditorLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (readable.is_open() && readable.file->LockingOf() == Locking::kLocal) {
      opened.file = std::move(readable.file);
    }
  }
  refusal_ = !opened.is_open() && MayNotWrite(-opened.error) ? -opened.error : 0;
  if (refusal_ != 0) return EditorRole::kViewer;
  if (!opened.is_open()) FatalError(FileErrorCode(FileOperation::kOpen, -opened.error));
  File& file = *opened.file;
  FileStatus status;
  const int stat_result = file.Status(status);
  if (stat_result < 0) FatalError(FileErrorCode(FileOperation::kOpen, -stat_result));
  if (!status.regular()) FatalError(ErrorCode::kPathFileAccessError);
  bool waited = false;
  // A signal or a lost terminal may end the wait: the file goes with it.
  while (const std::optional<LockConflict> conflict = TryEditorLock(file, writable, names_)) {
    if (!wait.KeepWaiting(kEditorLockName, *conflict)) {
      FatalError(ErrorCode::kPermissionDenied);  // held by another editor
    }
    waited = true;
  }
  if (waited) wait.Taken(kEditorLockName);
  file_ = std::move(opened.file);
  return EditorRole::kEditor;
}

Opened LookOnlyFileSystem::Open(const std::string& name, int flags, unsigned mode) {
  if (refusal_ == 0 || ((flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0)) {
    return PosixFileSystem::Open(name, flags, mode);
  }
  // As the directory answered for the lock file: a missing name is
  // missing, unless it was to be made, and an existing file opens for
  // reading only (EROFS on a read-only mount, else EACCES).
  struct stat status {};
  const bool exists = ::stat(name.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return {nullptr, -errno};
  if (!exists) return {nullptr, (flags & O_CREAT) == 0 ? -ENOENT : -refusal_};
  return {nullptr, refusal_ == EROFS ? -EROFS : -EACCES};
}

int LookOnlyFileSystem::Rename(const std::string& from, const std::string& to) {
  return refusal_ != 0 ? -refusal_ : PosixFileSystem::Rename(from, to);
}

int LookOnlyFileSystem::Remove(const std::string& name) {
  return refusal_ != 0 ? -refusal_ : PosixFileSystem::Remove(name);
}

}  // namespace dacfg
