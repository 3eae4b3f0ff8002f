// SPDX-License-Identifier: MIT
#include "files/file_lock.hpp"

#include <cerrno>

#include "base/fatal_error.hpp"

namespace dacfg {

namespace {

// Other errors are not conflicts: they mean that this way of locking is unavailable, and the
// caller goes on without it.
bool IsConflict(int result) { return result == -EWOULDBLOCK || result == -EAGAIN; }

// The conflict of a POSIX lock that is in the way, as F_OFD_GETLK tells it.
LockConflict RangeConflict(File& file, LockKind kind) {
  LockConflict conflict;
  conflict.by_posix = true;
  conflict.kind = LockKind::kExclusive;
  RangeLockHolder holder;
  if (file.RangeLockHolderOf(kind, holder) == 0 && holder.held) {
    conflict.kind = holder.kind;
    conflict.pid = holder.pid;
  } else if (kind == LockKind::kExclusive) {
    conflict.kind = LockKind::kShared;  // readers alone, gone meanwhile
  }
  return conflict;
}

// Where flock is a fcntl lock over the whole file (NFS, SMB), one lock is
// both ways at once, and a second one on the same file would be a second
// lock of the program's own at the server (on SMB it stops the first).
std::optional<LockConflict> TryLockRange(File& file, LockKind kind) {
  const int result = file.LockRange(kind);
  if (result == 0) return std::nullopt;
  // Never unlocked: a lock the server refuses for another reason (ENOLCK,
  // its lock service gone) ends the operation.
  if (!IsConflict(result)) FatalError(FileErrorCode(FileOperation::kOpen, -result));
  return RangeConflict(file, kind);
}

}  // namespace

std::optional<LockConflict> TryLockBothWays(File& file, LockKind kind, ProcessNames& names) {
  if (file.LockingOf() != Locking::kLocal) {
    std::optional<LockConflict> conflict = TryLockRange(file, kind);
    if (conflict && conflict->pid != 0) conflict->process = names.NameOf(conflict->pid);
    return conflict;
  }
  LockConflict conflict;
  conflict.kind = kind == LockKind::kShared ? LockKind::kExclusive : LockKind::kShared;
  const int by_flock = file.Lock(kind);
  if (IsConflict(by_flock)) {
    conflict.by_flock = true;
    // Only another writer stops a shared lock; an exclusive one is stopped
    // by a writer, or by readers alone when a shared lock can still be had.
    if (kind == LockKind::kExclusive && file.Lock(LockKind::kShared) == 0) {
      file.Unlock();
    } else {
      conflict.kind = LockKind::kExclusive;
    }
    // The POSIX way is looked at too, to say what is known of the holder.
    RangeLockHolder holder;
    if (file.RangeLockHolderOf(kind, holder) == 0 && holder.held) {
      conflict.by_posix = true;
      if (holder.kind == LockKind::kExclusive) conflict.kind = LockKind::kExclusive;
      conflict.pid = holder.pid;
    }
  } else {
    const int by_range = file.LockRange(kind);
    if (!IsConflict(by_range)) {
      // Held both ways, or one: a way the descriptor does not offer (a POSIX
      // read lock on a file open only for writing) is left out. Never
      // neither.
      if (by_flock < 0 && by_range < 0) {
        FatalError(FileErrorCode(FileOperation::kOpen, -by_flock));
      }
      return std::nullopt;
    }
    if (by_flock == 0) file.Unlock();
    conflict = RangeConflict(file, kind);
  }
  if (conflict.pid != 0) conflict.process = names.NameOf(conflict.pid);
  return conflict;
}

std::optional<LockConflict> LockBothWays(File& file, LockKind kind, const std::string& name,
                                         LockWait& wait, ProcessNames& names) {
  bool waited = false;
  for (;;) {
    std::optional<LockConflict> conflict = TryLockBothWays(file, kind, names);
    if (!conflict) {
      if (waited) wait.Taken(name);
      return std::nullopt;
    }
    if (!wait.KeepWaiting(name, *conflict)) return conflict;
    waited = true;
  }
}

bool TimedLockWait::KeepWaiting(const std::string& file, const LockConflict& conflict) {
  const std::int64_t now = clock_.NowMs();
  if (file != file_) {
    file_ = file;
    started_ = now;
    shared_since_ = -1;
  }
  if (conflict.kind == LockKind::kShared) {
    if (shared_since_ < 0) shared_since_ = now;
    if (now - shared_since_ >= shared_ms_) return false;
  } else {
    shared_since_ = -1;
    if (now - started_ >= exclusive_ms_) return false;
  }
  clock_.SleepMs(kStepMs);
  return true;
}

// Without this, a later wait for the same file would count from the old start time.
void TimedLockWait::Taken(const std::string& /*file*/) { file_.clear(); }

std::string DescribeConflict(const std::string& file, const LockConflict& conflict) {
  std::string text = file + " is in use: another program";
  if (conflict.pid != 0) {
    text += " (process ";
    text += std::to_string(conflict.pid);
    if (!conflict.process.empty()) text += ", " + conflict.process;
    text += ")";
  }
  if (conflict.kind == LockKind::kExclusive) {
    text += " holds an exclusive lock on it, as a writer does while it writes";
  } else {
    text +=
        " holds a shared lock on it, as a running dacfg does for as long as it runs, or a door "
        "while it reads the file";
  }
  return text;
}

}  // namespace dacfg
