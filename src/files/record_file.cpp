// SPDX-License-Identifier: MIT
#include "files/record_file.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "files/backup_file.hpp"
#include "files/counted_field.hpp"
#include "files/file_system.hpp"

namespace dacfg {

namespace {

constexpr int kMaxFileNumber = 255;
constexpr int kMaxRecordLength = 32767;

bool IsRefusal(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return true;
    default:
      return false;
  }
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace

constexpr int kWriterPatienceMs = 10000;
constexpr int kReaderPatienceMs = 1000;

RecordFiles::RecordFiles()
    : owned_fs_(std::make_unique<PosixFileSystem>()),
      fs_(*owned_fs_),
      processes_(SystemProcessNames()),
      timed_wait_(SystemWaitClock(), kWriterPatienceMs, kReaderPatienceMs),
      wait_(&timed_wait_) {}
RecordFiles::RecordFiles(FileSystem& fs, WaitClock& clock, ProcessNames& processes)
    : fs_(fs),
      processes_(processes),
      timed_wait_(clock, kWriterPatienceMs, kReaderPatienceMs),
      wait_(&timed_wait_) {}

RecordFiles::~RecordFiles() {
  FileOperation ignored{};
  for (auto& [number, file] : table_) Release(file, ignored);
}

RecordFiles::OpenFile& RecordFiles::Entry(int file_number) {
  const auto it = table_.find(file_number);
  if (it == table_.end()) FatalError(ErrorCode::kBadFileNameOrNumber);
  return it->second;
}

bool RecordFiles::IsOpen(int file_number) const { return table_.contains(file_number); }

// On a file system that tells case apart, a file copied from a DOS disk may
// be called "da.cfg": the existing file whose name differs only in case is
// the one meant. Names with a directory part are taken as they stand.
std::string RecordFiles::ExistingName(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const std::string found = FindFile(name);
  return found.empty() ? name : found;
}

std::string RecordFiles::FindFile(const std::string& name) {
  std::vector<std::string> matches;
  for (const std::string& entry : fs_.ListCurrentDirectory()) {
    if (entry == name) return name;
    if (SameIgnoringCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

Opened RecordFiles::OpenWithFallBack(const std::string& name, Opened first, int& refusal,
                                     bool& writable) {
  refusal = 0;
  writable = true;
  if (first.is_open() || !IsRefusal(-first.error)) return first;
  refusal = -first.error;
  if (Opened opened = fs_.Open(name, O_WRONLY, 0); opened.is_open()) return opened;
  writable = false;
  Opened opened = fs_.Open(name, O_RDONLY, 0);
  // Refused in all three ways: the first refusal says why.
  if (!opened.is_open() && IsRefusal(-opened.error)) opened.error = -refusal;
  return opened;
}

void RecordFiles::OpenRecordFile(int file_number, const std::string& name, int record_length) {
  Open(file_number, name, record_length, true);
}

bool RecordFiles::OpenExistingRecordFile(int file_number, const std::string& name,
                                         int record_length) {
  return Open(file_number, name, record_length, false);
}

bool RecordFiles::Open(int file_number, const std::string& name, int record_length, bool create) {
  if (IsOpen(file_number)) FatalError(ErrorCode::kFileAlreadyOpen);
  if (name.empty() || file_number < 1 || file_number > kMaxFileNumber) {
    FatalError(ErrorCode::kBadFileNameOrNumber);
  }
  if (record_length < 1 || record_length > kMaxRecordLength) {
    FatalError(ErrorCode::kBadRecordLength);
  }

  int refusal = 0;
  bool writable = true;
  bool created = false;
  Opened opened = fs_.Open(name, O_RDWR, 0);
  std::string actual = name;
  if (opened.error == -ENOENT) {
    actual = ExistingName(name);
    if (actual != name) {
      opened = OpenWithFallBack(actual, fs_.Open(actual, O_RDWR, 0), refusal, writable);
    } else if (!create) {
      return false;
    } else {
      opened = fs_.Open(name, O_RDWR | O_CREAT | O_EXCL, 0666);
      if (opened.error == -EEXIST) {
        // Another program created it meanwhile: it is opened as it is.
        opened = OpenWithFallBack(name, fs_.Open(name, O_RDWR, 0), refusal, writable);
      } else {
        created = opened.is_open();
        if (!created) FatalError(FileErrorCode(FileOperation::kCreate, -opened.error));
        // The new name reaches the disk with its directory, flushed with the
        // first flush of a file written there (once for files created
        // together). A file created and never written is not flushed: a
        // crash can only lose an empty file, which the next start creates
        // again, and a start in a new directory waits for no disk.
        unsynced_directories_.insert(DirectoryOf(name));
      }
    }
  } else if (!opened.is_open()) {
    opened = OpenWithFallBack(name, std::move(opened), refusal, writable);
  }
  if (!opened.is_open()) FatalError(FileErrorCode(FileOperation::kOpen, -opened.error));
  std::unique_ptr<File> handle = std::move(opened.file);

  // Only a plain file holds records: a directory or a device of that name
  // opens read-only on POSIX but can be neither read nor written as one.
  FileStatus status;
  const int stat_result = handle->Status(status);
  if (stat_result < 0 || !status.regular()) {
    FatalError(stat_result < 0 ? FileErrorCode(FileOperation::kOpen, -stat_result)
                               : ErrorCode::kPathFileAccessError);
  }
  // A file this object created has no earlier bytes to keep.
  if (created) backed_up_.insert(actual);
  if (hold_locks_) HoldLock(*handle, actual);
  table_[file_number] =
      OpenFile{std::move(handle), record_length, 0, refusal, writable, created, false, actual};
  return true;
}

void RecordFiles::SetLockWait(LockWait& wait) { wait_ = &wait; }

void RecordFiles::SetLockPatience(int exclusive_ms, int shared_ms) {
  timed_wait_.SetPatience(exclusive_ms, shared_ms);
}

void RecordFiles::HoldSharedLocks() { hold_locks_ = true; }

void RecordFiles::HoldExistingFile(const std::string& name) {
  if (!hold_locks_ || name.empty()) return;
  const std::string actual = name.find('/') != std::string::npos ? name : FindFile(name);
  if (actual.empty()) return;
  const Opened opened = fs_.Open(actual, O_RDONLY, 0);
  if (!opened.is_open()) return;
  HoldLock(*opened.file, actual);
}

// The lock lives on a second owner of the same open file, so closing the
// file's own does not end it.
void RecordFiles::HoldLock(File& file, const std::string& name) {
  if (held_locks_.contains(name) || lock_each_write_.contains(name)) return;
  // Where the server's locks are mandatory (SMB), a shared lock refuses
  // every write, even the holder's: such a file is locked exclusively for
  // each write instead, and held by nothing between them.
  if (file.LockingOf() == Locking::kMandatory) {
    lock_each_write_.insert(name);
    return;
  }
  Opened holder = file.Duplicate();
  if (!holder.is_open()) FatalError(FileErrorCode(FileOperation::kOpen, -holder.error));
  // A signal or a lost terminal may end the wait: the holder goes with it.
  if (LockBothWays(*holder.file, LockKind::kShared, name, *wait_, processes_)) {
    FatalError(ErrorCode::kPermissionDenied);  // locked by another program
  }
  held_locks_[name] = std::move(holder.file);
}

RecordFiles::WriteLock RecordFiles::LockForWrite(const OpenFile& file) {
  if (!lock_each_write_.contains(file.name)) return WriteLock{};
  if (LockBothWays(file.file(), LockKind::kExclusive, file.name, *wait_, processes_)) {
    FatalError(ErrorCode::kPermissionDenied);  // locked by another program
  }
  return WriteLock{&file.file()};
}

RecordFiles::WriteLock::~WriteLock() {
  if (file != nullptr) {
    file->UnlockRange();
    file->Unlock();
  }
}

std::optional<LockConflict> RecordFiles::LockFile(int file_number, LockKind kind) {
  const OpenFile& file = Entry(file_number);
  return LockBothWays(file.file(), kind, file.name, *wait_, processes_);
}

void RecordFiles::KeepBackups() { keep_backups_ = true; }

void RecordFiles::Backup(const OpenFile& file) {
  if (!keep_backups_ || backed_up_.contains(file.name)) return;
  const BackupFailure failure = WriteBackup(fs_, file.file(), file.name);
  if (failure.error != 0) {
    failed_file_ = failure.file;
    FatalError(FileErrorCode(failure.operation, -failure.error));
  }
  backed_up_.insert(file.name);
}

[[noreturn]] void RecordFiles::TransferFailed(const OpenFile& file, FileOperation operation,
                                              int error) {
  if (error == EBADF && file.refusal != 0) error = file.refusal;
  FatalError(FileErrorCode(operation, error));
}

void RecordFiles::ReserveOrFail(OpenFile& file, std::int64_t offset, std::int64_t size,
                                std::int64_t length) {
  // Kept size: nothing the reader sees changes until the records are written
  // (where the system cannot keep it, the length is put back).
  const int reserved = file.file().ReserveKeepingSize(offset, size);
  if (reserved == -ENOSPC || reserved == -EDQUOT || reserved == -EFBIG) {
    RestoreLength(file, length);
    FatalError(FileErrorCode(FileOperation::kWrite, -reserved));
  }
  if (reserved == 0) {
    file.reserved_from = offset;
    file.reserved_to = offset + size;
  }
  // Any other refusal to reserve (a file system that cannot) is left to the
  // write itself to report.
}

std::int64_t RecordFiles::NewBytes(const Planned& p) {
  if (p.offset >= p.file->reserved_from && p.end <= p.file->reserved_to) return 0;
  const std::int64_t past_end = p.end - std::max(p.offset, p.length);
  const std::int64_t within = std::min(p.end, p.length) - p.offset;
  std::int64_t bytes = std::max<std::int64_t>(past_end, 0);
  // Bytes within the file need blocks only where it has a hole; a file
  // system that cannot say has none.
  if (within > 0) {
    const std::int64_t hole = p.file->file().Seek(p.offset, SEEK_HOLE);
    if (hole >= 0 && hole < p.offset + within) bytes += within;
  }
  return bytes;
}

bool RecordFiles::NeedsBackup(const OpenFile& file) const {
  return keep_backups_ && !backed_up_.contains(file.name);
}

void RecordFiles::CheckRoom(const std::vector<Planned>& planned) {
  struct Disk {
    std::int64_t available;
    std::int64_t needed = 0;
  };
  std::map<std::uint64_t, Disk> disks;
  // What the name needs on its file system, in whole blocks; fatal "Disk
  // full" when that is more than all of the change has left there. A file
  // system that cannot say is left to the writes.
  const auto need = [&](const std::string& name, std::int64_t bytes, const std::string& failed) {
    FileSpace space;
    if (bytes <= 0 || fs_.SpaceOf(name, space) != 0) return;
    Disk& disk = disks.try_emplace(space.id, Disk{space.available}).first->second;
    const std::int64_t blocks = (bytes + space.block_size - 1) / space.block_size;
    disk.needed += blocks * space.block_size;
    if (disk.needed > disk.available) {
      failed_file_ = failed;
      FatalError(FileErrorCode(FileOperation::kWrite, ENOSPC));
    }
  };
  // The records first, so that a disk too small for them names the file.
  for (const Planned& p : planned) need(p.file->name, NewBytes(p), p.file->name);
  for (const Planned& p : planned) {
    if (p.backup) need(DirectoryOf(p.file->name), p.length, BackupName(p.file->name));
  }
}

void RecordFiles::Prepare(std::vector<Planned> planned) {
  failed_file_.clear();
  // First what can be found without changing a thing.
  for (Planned& p : planned) {
    failed_file_ = p.file->name;
    if (!p.file->writable) TransferFailed(*p.file, FileOperation::kWrite, EBADF);
    // Past the file-size limit the writes would stop part way.
    if (p.end > fs_.FileSizeLimit()) FatalError(FileErrorCode(FileOperation::kWrite, EFBIG));
    FileStatus before;
    const int result = p.file->file().Status(before);
    if (result < 0) TransferFailed(*p.file, FileOperation::kWrite, -result);
    p.length = before.size;
    p.backup = NeedsBackup(*p.file);
  }
  CheckRoom(planned);
  // The copies, beside the files: removed again unless all are put in place.
  struct Copies {
    explicit Copies(FileSystem& file_system) : fs(file_system) {}
    FileSystem& fs;
    std::vector<std::string> names;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    ~Copies() {
      for (const std::string& name : names) DropBackupCopy(fs, name);
    }
  } copies{fs_};
  for (const Planned& p : planned) {
    if (!p.backup) continue;
    if (const BackupFailure f = CopyForBackup(fs_, p.file->file(), p.file->name); f.error != 0) {
      failed_file_ = f.file;
      FatalError(FileErrorCode(f.operation, -f.error));
    }
    copies.names.push_back(p.file->name);
  }
  // The blocks, where the records need new ones: a reservation moves the
  // file's times, so it comes after every check.
  for (const Planned& p : planned) {
    failed_file_ = p.file->name;
    if (NewBytes(p) > 0) ReserveOrFail(*p.file, p.offset, p.end - p.offset, p.length);
  }
  while (!copies.names.empty()) {
    const std::string name = copies.names.front();
    copies.names.erase(copies.names.begin());
    if (const BackupFailure f = PutBackupInPlace(fs_, name); f.error != 0) {
      failed_file_ = f.file;
      FatalError(FileErrorCode(f.operation, -f.error));
    }
    backed_up_.insert(name);
  }
  failed_file_.clear();
}

std::vector<RecordFiles::Planned> RecordFiles::PlanOf(std::span<const FileChange> changes) {
  std::vector<Planned> planned;
  for (const FileChange& c : changes) {
    OpenFile& file = Entry(c.file_number);
    if (c.first != 0 && (c.first < 1 || c.last < c.first)) FatalError(ErrorCode::kBadRecordNumber);
    const std::int64_t offset = c.first == 0 ? 0 : (std::int64_t{c.first} - 1) * file.record_length;
    const std::int64_t end = c.first == 0 ? 0 : std::int64_t{c.last} * file.record_length;
    planned.push_back(Planned{&file, offset, end, 0, false});
  }
  return planned;
}

void RecordFiles::PrepareChanges(std::span<const FileChange> changes) { Prepare(PlanOf(changes)); }

void RecordFiles::PrepareWrite(int file_number, std::int32_t first, std::int32_t last) {
  if (first < 1 || last < first) FatalError(ErrorCode::kBadRecordNumber);
  const FileChange change{file_number, first, last};
  PrepareChanges(std::span(&change, 1));
}

bool RecordFiles::Created(int file_number) { return Entry(file_number).created; }

void RecordFiles::RemoveFile(int file_number) {
  OpenFile& file = Entry(file_number);
  failed_file_.clear();
  if (!file.writable) TransferFailed(file, FileOperation::kWrite, EBADF);
  Backup(file);
  const std::string name = file.name;
  if (const int removed = fs_.Remove(name); removed < 0) {
    FatalError(FileErrorCode(FileOperation::kWrite, -removed));
  }
  file.needs_sync = false;  // nothing of it is left to flush
  CloseFile(file_number);
  if (const int synced = SyncDirectory(fs_, name); synced < 0) {
    FatalError(FileErrorCode(FileOperation::kSync, -synced));
  }
}

void RecordFiles::DiscardCreated(int file_number) {
  const auto it = table_.find(file_number);
  if (it == table_.end()) return;
  const bool created = it->second.created;
  const std::string name = it->second.name;
  it->second.needs_sync = false;
  CloseFile(file_number);
  if (created) fs_.Remove(name);
}

void RecordFiles::CheckWritable(int file_number) {
  const OpenFile& file = Entry(file_number);
  if (!file.writable) TransferFailed(file, FileOperation::kWrite, EBADF);
}

std::int32_t RecordFiles::FileLength(int file_number) {
  const OpenFile& file = Entry(file_number);
  FileStatus status;
  const int result = file.file().Status(status);
  if (result < 0) FatalError(FileErrorCode(FileOperation::kLength, -result));
  // A length that a long cannot hold.
  if (status.size > std::numeric_limits<std::int32_t>::max()) FatalError(ErrorCode::kOverflow);
  return static_cast<std::int32_t>(status.size);
}

std::int64_t RecordFiles::RecordOffset(const OpenFile& file, std::int32_t record,
                                       std::size_t size) {
  if (size > static_cast<std::size_t>(file.record_length)) FatalError(ErrorCode::kBadRecordLength);
  if (record < 1) FatalError(ErrorCode::kBadRecordNumber);
  return (static_cast<std::int64_t>(record) - 1) * file.record_length;
}

void RecordFiles::ReadRecord(int file_number, std::int32_t record, std::span<std::uint8_t> area) {
  OpenFile& file = Entry(file_number);
  const std::int64_t offset = RecordOffset(file, record, area.size());
  file.current_record = record;
  std::size_t done = 0;
  // One transfer, unless the system delivers less than asked: then the rest
  // is asked for until the file ends.
  while (done < area.size()) {
    const std::int64_t n = file.file().ReadAt(area.data() + done, area.size() - done,
                                              offset + static_cast<std::int64_t>(done));
    if (n < 0) {
      const int error = (-n == EBADF && file.refusal != 0) ? file.refusal : static_cast<int>(-n);
      FatalError(FileErrorCode(FileOperation::kRead, error));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::fill(area.begin() + static_cast<std::ptrdiff_t>(done), area.end(), std::uint8_t{0});
}

void RecordFiles::WriteRecord(int file_number, std::int32_t record,
                              std::span<const std::uint8_t> area) {
  OpenFile& file = Entry(file_number);
  const std::int64_t offset = RecordOffset(file, record, area.size());
  file.current_record = record;
  const auto size = static_cast<std::int64_t>(area.size());
  failed_file_.clear();
  const WriteLock locked = LockForWrite(file);
  // A failed write leaves the file as it was. The record's range gets its
  // disk space first (the length kept), so that a full disk is found before
  // the backup is replaced or any byte is written; where the write still
  // comes up short, the bytes it replaced are put back and the file gets its
  // old length again.
  FileStatus before;
  const bool guarded = file.writable && size > 0 && file.file().Status(before) == 0;
  if (file.writable && size > 0) Prepare({Planned{&file, offset, offset + size, 0, false}});
  std::vector<std::uint8_t> replaced;
  bool have_replaced = false;
  if (guarded) {
    const std::int64_t kept = std::min(offset + size, before.size) - offset;
    replaced.resize(static_cast<std::size_t>(std::max<std::int64_t>(kept, 0)));
    have_replaced = ReadFully(file, offset, replaced);
  }
  // A record beyond the end leaves a gap that the system fills with zero
  // bytes, which is what the gap reads as.
  const std::int64_t n = file.file().WriteAt(area.data(), area.size(), offset);
  if (n < 0) {
    if (guarded) RestoreLength(file, before.size);
    TransferFailed(file, FileOperation::kWrite, static_cast<int>(-n));
  }
  file.needs_sync = true;
  if (n < size) {
    if (guarded) {
      if (have_replaced) {
        const std::size_t overwritten = std::min(static_cast<std::size_t>(n), replaced.size());
        WriteFully(file, offset, std::span(replaced).first(overwritten));
      }
      RestoreLength(file, before.size);
    }
    FatalError(ErrorCode::kDiskFull);
  }
  // The record is on the disk before the program goes on.
  if (sync_each_write_) FlushData(file);
}

int RecordFiles::SyncDirectoryOnce(const OpenFile& file) {
  const auto it = unsynced_directories_.find(DirectoryOf(file.name));
  if (it == unsynced_directories_.end()) return 0;
  if (const int synced = SyncDirectory(fs_, file.name); synced < 0) return synced;
  unsynced_directories_.erase(it);
  return 0;
}

void RecordFiles::FlushData(OpenFile& file) {
  int synced = file.file().SyncData();
  if (synced == 0) synced = SyncDirectoryOnce(file);
  if (synced < 0) FatalError(FileErrorCode(FileOperation::kSync, -synced));
  file.needs_sync = false;
}

void RecordFiles::CutFile(int file_number, std::int64_t length) {
  if (Length(Entry(file_number)) > length) SetFileLength(file_number, length);
}

std::int64_t RecordFiles::Length(const OpenFile& file) {
  FileStatus now;
  if (const int status = file.file().Status(now); status != 0) {
    FatalError(FileErrorCode(FileOperation::kLength, -status));
  }
  return now.size;
}

void RecordFiles::SetFileLength(int file_number, std::int64_t length) {
  OpenFile& file = Entry(file_number);
  if (Length(file) == length) return;
  failed_file_.clear();
  const WriteLock locked = LockForWrite(file);
  if (file.writable) Backup(file);
  file.reserved_to = 0;  // a cut gives the blocks past it back
  if (const int cut = file.file().Truncate(length); cut != 0) {
    const int error = (-cut == EBADF || -cut == EINVAL) && file.refusal != 0 ? file.refusal : -cut;
    FatalError(FileErrorCode(FileOperation::kWrite, error));
  }
  file.needs_sync = true;
  if (sync_each_write_) FlushData(file);
}

bool RecordFiles::ReadFully(const OpenFile& file, std::int64_t offset,
                            std::span<std::uint8_t> area) {
  std::size_t done = 0;
  while (done < area.size()) {
    const std::int64_t n = file.file().ReadAt(area.data() + done, area.size() - done,
                                              offset + static_cast<std::int64_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void RecordFiles::WriteFully(const OpenFile& file, std::int64_t offset,
                             std::span<const std::uint8_t> area) {
  std::size_t done = 0;
  while (done < area.size()) {
    const std::int64_t n = file.file().WriteAt(area.data() + done, area.size() - done,
                                               offset + static_cast<std::int64_t>(done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void RecordFiles::RestoreLength(OpenFile& file, std::int64_t length) {
  FileStatus now;
  if (file.file().Status(now) == 0 && now.size > length) file.file().Truncate(length);
  file.reserved_to = 0;  // a cut gives the blocks past it back
}

int RecordFiles::Release(OpenFile& file, FileOperation& failed) {
  int result = 0;
  // Closing alone does not put the data on the disk on POSIX.
  if (file.writable && file.needs_sync) {
    result = file.file().Sync();
    if (result == 0) result = SyncDirectoryOnce(file);
    if (result < 0) failed = FileOperation::kSync;
  }
  const int closed = file.handle->Close();
  if (result == 0 && closed < 0) {
    result = closed;
    failed = FileOperation::kClose;
  }
  return result;
}

void RecordFiles::CloseFile(int file_number) {
  const auto it = table_.find(file_number);
  if (it == table_.end()) return;
  OpenFile file = std::move(it->second);
  table_.erase(it);
  FileOperation failed{};
  const int result = Release(file, failed);
  if (result < 0) FatalError(FileErrorCode(failed, -result));
}

void RecordFiles::CloseAllFiles() {
  int first_error = 0;
  FileOperation first_failed{};
  // Every file is closed, whatever happens to the others.
  while (!table_.empty()) {
    OpenFile file = std::move(table_.begin()->second);
    table_.erase(table_.begin());
    FileOperation failed{};
    const int result = Release(file, failed);
    if (result < 0 && first_error == 0) {
      first_error = -result;
      first_failed = failed;
    }
  }
  if (first_error != 0) FatalError(FileErrorCode(first_failed, first_error));
}

Text LoadFixedText(std::span<const std::uint8_t> area) { return Text(area.begin(), area.end()); }

void StoreFixedText(const Text& t, std::span<std::uint8_t> area) {
  const std::size_t n = std::min(t.size(), area.size());
  std::copy_n(t.begin(), n, area.begin());
  std::fill(area.begin() + static_cast<std::ptrdiff_t>(n), area.end(), std::uint8_t{' '});
}

Text ReadCountedText(std::span<const std::uint8_t> field) {
  const std::int16_t length = CountedLength(field);
  // MidText from position 1 for a negative length is an illegal call.
  if (length < 0) FatalError(ErrorCode::kIllegalFunctionCall);
  return MidText(LoadFixedText(field.subspan(2)), 1, length);
}

void WriteCountedText(std::span<std::uint8_t> field, const Text& t, std::int16_t length) {
  const auto word = static_cast<std::uint16_t>(length);
  field[0] = static_cast<std::uint8_t>(word & 0xFF);
  field[1] = static_cast<std::uint8_t>(word >> 8);
  StoreFixedText(t, field.subspan(2));
}

}  // namespace dacfg
