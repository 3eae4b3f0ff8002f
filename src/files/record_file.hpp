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
#include <span>
#include <string>

#include "base/text.hpp"

namespace dacfg {

class FileSystem;  // console/file_system.hpp: the operating system's calls
enum class FileOperation;

class RecordFiles {
 public:
  // Uses the real operating system.
  RecordFiles();
  // Uses the given calls (tests inject failures through it).
  explicit RecordFiles(FileSystem& fs);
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
  // From now on, every file opened here is held with a shared lock until
  // this object ends, however often it is closed and opened again, so that
  // a program that wants to change the files can see that they are in use.
  // Reading the files, and shared locks of other programs, are never
  // stopped. A conflicting lock is waited for briefly (a writer holds one
  // only while it writes); after that the file is used without the lock.
  void HoldSharedLocks();
  // Holds a shared lock on `name`, found as OpenRecordFile finds it, from
  // now on, if it exists, without opening it as a record file; creates
  // nothing and reports nothing (a file that cannot be opened is left to
  // the operation that needs it). Needs HoldSharedLocks first.
  void HoldExistingFile(const std::string& name);
  // Takes an exclusive lock on the open file without waiting; false when
  // another open file of it holds a lock. The lock ends when it is closed.
  bool LockExclusive(int file_number);
  std::int32_t FileLength(int file_number);
  // Bytes at or beyond the end of the file read as zero bytes.
  void ReadRecord(int file_number, std::int32_t record, std::span<std::uint8_t> area);
  // Writes past the end grow the file; a gap before the record is zero bytes.
  // A write that fails leaves the file as it was.
  void WriteRecord(int file_number, std::int32_t record, std::span<const std::uint8_t> area);
  // Cuts the file to `length` bytes when it is longer; a shorter file is
  // left as it is.
  void CutFile(int file_number, std::int64_t length);
  // Closing a number that is not open does nothing.
  void CloseFile(int file_number);
  // Closes every file, then flushes the operating system's buffers to disk.
  void CloseAllFiles();
  bool IsOpen(int file_number) const;

 private:
  struct OpenFile {
    int fd;
    int record_length;
    std::int32_t current_record;
    // Why the open for reading and writing was refused (0 when it was not):
    // a transfer the handle does not allow fails for that reason.
    int refusal;
    bool writable;
    bool needs_sync;  // written to or created through this handle
  };
  OpenFile& Entry(int file_number);
  bool Open(int file_number, const std::string& name, int record_length, bool create);
  void HoldLock(int fd, const std::string& name);
  static std::int64_t RecordOffset(const OpenFile& file, std::int32_t record, std::size_t size);
  // first: the result of the open for reading and writing.
  int OpenWithFallBack(const std::string& name, int first, int& refusal, bool& writable);
  std::string ExistingName(const std::string& name);
  // Reads all of area from offset; false when the file gives less.
  bool ReadFully(const OpenFile& file, std::int64_t offset, std::span<std::uint8_t> area);
  // Writes as much of area at offset as the file takes.
  void WriteFully(const OpenFile& file, std::int64_t offset, std::span<const std::uint8_t> area);
  // Cuts the file back to length when it has grown beyond it.
  void RestoreLength(const OpenFile& file, std::int64_t length);
  // Flushes (when written) and closes; gives minus the first errno or 0.
  int Release(const OpenFile& file, FileOperation& failed);
  std::unique_ptr<FileSystem> owned_fs_;
  FileSystem& fs_;
  std::map<int, OpenFile> table_;
  bool hold_locks_ = false;
  std::map<std::string, int> held_locks_;  // file name -> descriptor holding the lock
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
