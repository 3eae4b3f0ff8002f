// SPDX-License-Identifier: MIT
// Plain byte files of fixed-length records addressed by record number, and the
// fixed-width and counted text fields the program's records are made of.
//
// Every failure ends the program through FatalError with the message of its
// case. Each ReadRecord is one positioned transfer of the operating system,
// and so is each WriteRecord once the record's disk space is reserved and the
// bytes it replaces are read: nothing is buffered here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "files/file_lock.hpp"

namespace dacfg {

class RecordFiles {
 public:
  // Uses the real operating system.
  RecordFiles();
  // Uses the given calls (tests inject failures through them): the file
  // system, and the clock and the process names of the lock waits.
  explicit RecordFiles(FileSystem& fs, WaitClock& clock = SystemWaitClock(),
                       ProcessNames& processes = SystemProcessNames());
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // Opens name in the current directory for reading and writing, creating it
  // empty when missing, with fall-backs to write-only and then read-only.
  void OpenRecordFile(int file_number, const std::string& name, int record_length);
  // The same without creating: false, with nothing opened or created, when
  // no file of that name exists.
  bool OpenExistingRecordFile(int file_number, const std::string& name, int record_length);
  // The name of the existing file that `name` means in the current
  // directory: name itself, else the first file whose name differs only in
  // letter case; empty when there is none.
  std::string FindFile(const std::string& name);
  // How this object waits for a lock another program holds (LockFile and
  // the held locks below); by default a TimedLockWait of 10 s for a writer
  // and 1 s for a shared lock. The wait must outlive this object.
  void SetLockWait(LockWait& wait);
  // The default wait's patience.
  void SetLockPatience(int exclusive_ms, int shared_ms);
  // From now on, every file opened here is held with a shared lock, both
  // ways, until this object ends, however often it is closed and opened
  // again, so that a program that wants to change the files can see that
  // they are in use. Reading the files, and shared locks of other programs,
  // are never stopped. A conflicting lock is waited for as the lock wait
  // says; when it gives up, the open ends with "Permission denied" (a file
  // locked by another program): the file is never used without its lock.
  void HoldSharedLocks();
  // Holds a shared lock on `name`, found as OpenRecordFile finds it, from
  // now on, if it exists, without opening it as a record file; creates
  // nothing (a file that cannot be opened is left to the operation that
  // needs it). Needs HoldSharedLocks first.
  void HoldExistingFile(const std::string& name);
  // Takes `kind` on the open file both ways, waiting as the lock wait says;
  // what is in the way when it gave up. The lock ends when the file is
  // closed.
  std::optional<LockConflict> LockFile(int file_number, LockKind kind);
  // From now on, the first change of each file that existed before it was
  // opened here first keeps the file's bytes as they were in NAME.bak
  // (written whole to NAME.bak.tmp, flushed, renamed over NAME.bak): once
  // per file for the life of this object. A backup that cannot be written
  // ends the change with that error's message, nothing changed.
  void KeepBackups();
  // Each WriteRecord is flushed to the disk (fdatasync) before it returns
  // (the default). Off, the data is flushed when the file is closed.
  void SyncEachWrite(bool on) { sync_each_write_ = on; }
  // One file's part in a change of several: the records first to last it
  // writes, or none (first 0) for a change of its length or its removal.
  struct FileChange {
    int file_number = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
  };
  // Everything a change of several files can find before it changes a file
  // or its times, for all of them at once: each file writable, each range
  // within the file-size limit, room on each file system for the ranges'
  // new blocks and the backups (statvfs, which changes nothing); then each
  // backup copied beside its file, the new blocks reserved (fallocate, the
  // file's length kept, its times moved) and only then the backups put in
  // place. A full disk or the limit ends with "Disk full", any other fault
  // with its error, and nothing is changed then, the copies removed; only a
  // reservation refused after the room was seen (another writer filled the
  // disk meanwhile, a quota statvfs does not show) leaves the times of a
  // file reserved before it moved.
  void PrepareChanges(std::span<const FileChange> changes);
  // The same for the records first to last of one file.
  void PrepareWrite(int file_number, std::int32_t first, std::int32_t last);
  // Whether this object created the open file (it did not exist before).
  bool Created(int file_number);
  // Removes the file after its backup, closes it and flushes its directory.
  void RemoveFile(int file_number);
  // Closes the file and, when this object created it, removes it again: a
  // write refused before its first byte leaves no file behind.
  void DiscardCreated(int file_number);
  // The file was opened for writing; else fatal with the reason its open for
  // writing was refused.
  void CheckWritable(int file_number);
  // The name of the file that the last failure was about, when it was not
  // the record file itself (its backup) or was one of a PrepareChanges;
  // empty otherwise.
  const std::string& failed_file() const { return failed_file_; }
  std::int32_t FileLength(int file_number);
  // Bytes at or beyond the end of the file read as zero bytes.
  void ReadRecord(int file_number, std::int32_t record, std::span<std::uint8_t> area);
  // Writes past the end grow the file; a gap before the record is zero bytes.
  // A write that fails leaves the file as it was.
  void WriteRecord(int file_number, std::int32_t record, std::span<const std::uint8_t> area);
  // Cuts the file to `length` bytes when it is longer, after its backup,
  // flushed as a write is; a shorter file is left as it is.
  void CutFile(int file_number, std::int64_t length);
  // Makes the file `length` bytes long, cut or grown with zero bytes (a
  // hole), after its backup, flushed as a write is.
  void SetFileLength(int file_number, std::int64_t length);
  // Closing a number that is not open does nothing.
  void CloseFile(int file_number);
  // Closes every file, then flushes the operating system's buffers to disk.
  void CloseAllFiles();
  bool IsOpen(int file_number) const;

 private:
  struct OpenFile {
    std::unique_ptr<File> handle;
    int record_length;
    std::int32_t current_record;
    // Why the open for reading and writing was refused (0 when it was not):
    // a transfer the handle does not allow fails for that reason.
    int refusal;
    bool writable;
    bool created;      // created here: it did not exist before
    bool needs_sync;   // written to through this handle
    std::string name;  // as it is in the directory
    // The bytes whose blocks the last reservation gave the file (kept
    // until the file is cut), so that the records of a change made ready
    // whole are not reserved again one by one.
    std::int64_t reserved_from = 0;
    std::int64_t reserved_to = 0;

    File& file() const { return *handle; }
  };
  OpenFile& Entry(int file_number);
  bool Open(int file_number, const std::string& name, int record_length, bool create);
  void HoldLock(File& file, const std::string& name);
  // An exclusive lock taken for one write, let go when it ends.
  struct WriteLock {
    File* file = nullptr;  // nothing to let go when null
    WriteLock() = default;
    explicit WriteLock(File* locked) : file(locked) {}
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    WriteLock(WriteLock&&) = delete;
    WriteLock& operator=(WriteLock&&) = delete;
  };
  // For a file locked for each write (SMB): its exclusive lock, waiting as
  // the lock wait says ("Permission denied" when it gives up); nothing for
  // every other file.
  WriteLock LockForWrite(const OpenFile& file);
  // Keeps the backup of `file` unless kept already; fatal on a failure.
  void Backup(const OpenFile& file);
  // A file's part in a change, as bytes: [offset, end), and, found by
  // Prepare, its length before and whether its backup is due.
  struct Planned {
    OpenFile* file;
    std::int64_t offset;
    std::int64_t end;
    std::int64_t length;
    bool backup;
  };
  std::vector<Planned> PlanOf(std::span<const FileChange> changes);
  // PrepareChanges of the byte ranges.
  void Prepare(std::vector<Planned> planned);
  // Fatal "Disk full" when a file system has less room than the new blocks
  // and the backups of the change need there.
  void CheckRoom(const std::vector<Planned>& planned);
  bool NeedsBackup(const OpenFile& file) const;
  // The bytes of the range that need blocks the file does not have yet.
  static std::int64_t NewBytes(const Planned& p);
  // The disk space of [offset, offset + size), the file's length kept;
  // fatal "Disk full" (the file `length` bytes long) when there is none or
  // the range passes the file-size limit.
  static void ReserveOrFail(OpenFile& file, std::int64_t offset, std::int64_t size,
                            std::int64_t length);
  // Flushes the directory of a file created here, once; minus the errno.
  int SyncDirectoryOnce(const OpenFile& file);
  // The file's length now; fatal "Bad record number" when it cannot be had.
  static std::int64_t Length(const OpenFile& file);
  // fdatasync, and the directory of a new file; fatal on a failure.
  void FlushData(OpenFile& file);
  [[noreturn]] static void TransferFailed(const OpenFile& file, FileOperation operation, int error);
  static std::int64_t RecordOffset(const OpenFile& file, std::int32_t record, std::size_t size);
  // first: the result of the open for reading and writing.
  Opened OpenWithFallBack(const std::string& name, Opened first, int& refusal, bool& writable);
  std::string ExistingName(const std::string& name);
  // Reads all of area from offset; false when the file gives less.
  static bool ReadFully(const OpenFile& file, std::int64_t offset, std::span<std::uint8_t> area);
  // Writes as much of area at offset as the file takes.
  static void WriteFully(const OpenFile& file, std::int64_t offset,
                         std::span<const std::uint8_t> area);
  // Cuts the file back to length when it has grown beyond it.
  static void RestoreLength(OpenFile& file, std::int64_t length);
  // Flushes (when written) and closes; gives minus the first errno or 0.
  int Release(OpenFile& file, FileOperation& failed);
  std::unique_ptr<FileSystem> owned_fs_;
  FileSystem& fs_;
  ProcessNames& processes_;
  std::map<int, OpenFile> table_;
  bool hold_locks_ = false;
  std::map<std::string, std::unique_ptr<File>> held_locks_;  // file name -> its lock's holder
  std::set<std::string> lock_each_write_;                    // held by locking each write (SMB)
  TimedLockWait timed_wait_;
  LockWait* wait_;
  bool keep_backups_ = false;
  bool sync_each_write_ = true;
  std::set<std::string> backed_up_;             // kept already, or created here: no backup
  std::set<std::string> unsynced_directories_;  // holding a file created here
  std::string failed_file_;
};

// All W bytes of the area, blanks and NULs included.
Text LoadFixedText(std::span<const std::uint8_t> area);
// The first min(length, W) bytes of t, the rest blanks.
void StoreFixedText(const Text& t, std::span<std::uint8_t> area);

// A CountedText field of width W is 2 + W bytes: a 16-bit little-endian
// signed length, then the text area.
// The first min(length, W) bytes of the area; a negative length is fatal
// "Illegal function call".
Text ReadCountedText(std::span<const std::uint8_t> field);
// Stores t blank-filled into the area and sets the length word to length.
void WriteCountedText(std::span<std::uint8_t> field, const Text& t, std::int16_t length);

}  // namespace dacfg
