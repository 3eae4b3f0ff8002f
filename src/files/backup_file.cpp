// SPDX-License-Identifier: MIT
#include "files/backup_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace dacfg {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Copies [from_offset, end) of `from` to the same offsets of `to`.
BackupFailure CopyRange(File& from, File& to, std::int64_t begin, std::int64_t end,
                        std::vector<std::uint8_t>& buffer) {
  for (std::int64_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, end - at));
    const std::int64_t got = from.ReadAt(buffer.data(), want, at);
    if (got < 0) return {static_cast<int>(got), FileOperation::kRead, {}};
    if (got == 0) break;  // the file ends sooner than it said
    for (std::int64_t done = 0; done < got;) {
      const std::int64_t n =
          to.WriteAt(buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
      if (n < 0) return {static_cast<int>(n), FileOperation::kWrite, {}};
      if (n == 0) return {-ENOSPC, FileOperation::kWrite, {}};
      done += n;
    }
    at += got;
  }
  return {};
}

BackupFailure CopyWhole(File& from, File& to, std::int64_t size) {
  std::vector<std::uint8_t> buffer(kChunk);
  for (std::int64_t at = 0; at < size;) {
    // Only the data is copied: a sparse file's holes stay holes.
    std::int64_t data = from.Seek(at, SEEK_DATA);
    if (data == -ENXIO) break;  // holes up to the end
    std::int64_t hole = data < 0 ? size : from.Seek(data, SEEK_HOLE);
    if (data < 0) data = at;  // a file system that cannot say: everything
    if (hole < 0 || hole > size) hole = size;
    if (BackupFailure f = CopyRange(from, to, data, hole, buffer); f.error != 0) return f;
    at = std::max(hole, data + 1);
  }
  const int cut = to.Truncate(size);
  if (cut < 0) return {cut, FileOperation::kWrite, {}};
  return {};
}

// Clears the temporary copy's name for a new copy: a copy left by a run
// that was cut short, or a link someone put there, is removed (removing a
// name never touches the file a link points at). A copy that another
// program is writing is held locked by it: -EWOULDBLOCK, nothing removed.
int ClearTemporaryName(FileSystem& fs, const std::string& temporary) {
  const Opened copy = fs.Open(temporary, O_RDONLY | O_NOFOLLOW, 0);
  if (copy.error == -ENOENT) return 0;
  if (copy.is_open()) {
    if (const int locked = copy.file->Lock(LockKind::kExclusive); locked == -EWOULDBLOCK) {
      return locked;
    }
  }
  const int removed = fs.Remove(temporary);
  return removed == -ENOENT ? 0 : removed;
}

}  // namespace

std::string BackupName(const std::string& name) { return name + ".bak"; }

namespace {

std::string CopyName(const std::string& name) { return BackupName(name) + ".tmp"; }

}  // namespace

BackupFailure CopyForBackup(FileSystem& fs, File& from, const std::string& name) {
  const std::string backup = BackupName(name);
  const std::string temporary = CopyName(name);
  FileStatus status;
  if (const int r = from.Status(status); r < 0) return {r, FileOperation::kRead, name};
  if (const int r = ClearTemporaryName(fs, temporary); r < 0) {
    return {r, FileOperation::kCreate, temporary};
  }
  // A new file, never a link or a file that was there: O_EXCL refuses both.
  const Opened opened = fs.Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                status.mode != 0 ? status.mode : 0666);
  if (!opened.is_open()) return {opened.error, FileOperation::kCreate, backup};
  File& out = *opened.file;
  // Held while it is written, so that another program does not take it for
  // a stale copy (a file system without flock simply does not hold it).
  out.Lock(LockKind::kExclusive);
  BackupFailure failure = CopyWhole(from, out, status.size);
  if (failure.error == 0) {
    if (const int r = out.SyncData(); r < 0) failure = {r, FileOperation::kSync, {}};
  }
  if (const int r = out.Close(); r < 0 && failure.error == 0) {
    failure = {r, FileOperation::kClose, {}};
  }
  if (failure.error != 0) {
    fs.Remove(temporary);
    if (failure.file.empty()) {
      failure.file = failure.operation == FileOperation::kRead ? name : backup;
    }
  }
  return failure;
}

BackupFailure PutBackupInPlace(FileSystem& fs, const std::string& name) {
  const std::string backup = BackupName(name);
  if (const int r = fs.Rename(CopyName(name), backup); r < 0) {
    DropBackupCopy(fs, name);
    return {r, FileOperation::kWrite, backup};
  }
  // The rename reaches the disk with its directory.
  if (const int r = SyncDirectory(fs, backup); r < 0) return {r, FileOperation::kSync, backup};
  return {};
}

void DropBackupCopy(FileSystem& fs, const std::string& name) { fs.Remove(CopyName(name)); }

BackupFailure WriteBackup(FileSystem& fs, File& from, const std::string& name) {
  if (BackupFailure failure = CopyForBackup(fs, from, name); failure.error != 0) return failure;
  return PutBackupInPlace(fs, name);
}

}  // namespace dacfg
