// SPDX-License-Identifier: MIT
#include "files/file_lock.hpp"

#include <cerrno>

namespace dacfg {

namespace {

bool IsConflict(int result) { return result == -EWOULDBLOCK || result == -EAGAIN; }

}  // namespace

std::optional<LockConflict> TryLockBothWays(FileSystem& fs, int fd, LockKind kind) {
  LockConflict conflict;
  conflict.kind = kind == LockKind::kShared ? LockKind::kExclusive : LockKind::kShared;
  const int by_flock = fs.Lock(fd, kind);
  if (IsConflict(by_flock)) {
    conflict.by_flock = true;
    // Only another writer stops a shared lock; an exclusive one is stopped
    // by a writer, or by readers alone when a shared lock can still be had.
    if (kind == LockKind::kExclusive && fs.Lock(fd, LockKind::kShared) == 0) {
      fs.Unlock(fd);
    } else {
      conflict.kind = LockKind::kExclusive;
    }
    // The POSIX way is looked at too, to say what is known of the holder.
    RangeLockHolder holder;
    if (fs.RangeLockHolderOf(fd, kind, holder) == 0 && holder.held) {
      conflict.by_posix = true;
      if (holder.kind == LockKind::kExclusive) conflict.kind = LockKind::kExclusive;
      conflict.pid = holder.pid;
    }
  } else {
    const int by_range = fs.LockRange(fd, kind);
    if (!IsConflict(by_range)) return std::nullopt;  // held (or not offered: flock alone)
    if (by_flock == 0) fs.Unlock(fd);
    conflict.by_posix = true;
    RangeLockHolder holder;
    if (fs.RangeLockHolderOf(fd, kind, holder) == 0 && holder.held) {
      conflict.kind = holder.kind;
      conflict.pid = holder.pid;
    } else if (kind == LockKind::kShared) {
      conflict.kind = LockKind::kExclusive;
    }
  }
  if (conflict.pid != 0) conflict.process = fs.ProcessName(conflict.pid);
  return conflict;
}

std::optional<LockConflict> LockBothWays(FileSystem& fs, int fd, LockKind kind,
                                         const std::string& file, LockWait& wait) {
  bool waited = false;
  for (;;) {
    std::optional<LockConflict> conflict = TryLockBothWays(fs, fd, kind);
    if (!conflict) {
      if (waited) wait.Taken(file);
      return std::nullopt;
    }
    if (!wait.KeepWaiting(file, *conflict)) return conflict;
    waited = true;
  }
}

bool TimedLockWait::KeepWaiting(const std::string& file, const LockConflict& conflict) {
  const std::int64_t now = fs_.NowMs();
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
  fs_.SleepMs(kStepMs);
  return true;
}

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
