// SPDX-License-Identifier: MIT
// A file system for tests that swaps in an object of its own for the file
// system and for every file it opens, so that a test can make any call
// fail, come up short or record what it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.hpp"

namespace dacfg::test {

// Routes the calls on an opened file back through the file system object that opened it. Open asks
// the real system, and Wrap puts the resulting file inside an InterposedFile; a call on that
// wrapper goes to the file system's virtual method of the same name, with the real file as an
// extra first argument, and by default that method simply calls the real file. An override in a
// test's subclass therefore sees the calls of its files in one place. The wrappers hold a plain
// reference to the file system, so it must outlive them.
class InterposedFileSystem;

// A file of an InterposedFileSystem: every call goes to that file system's
// call of the same name, with the real file.
class InterposedFile : public File {
 public:
  InterposedFile(InterposedFileSystem& fs, std::unique_ptr<File> real)
      : fs_(fs), real_(std::move(real)) {}
  // A file that is dropped without an explicit close still reaches the file system's Close, so an
  // override sees that too. It runs before real_ is destroyed, while the real file can still be
  // used.
  ~InterposedFile() override { Close(); }
  InterposedFile(const InterposedFile&) = delete;
  InterposedFile& operator=(const InterposedFile&) = delete;
  // A moved-from wrapper would have an empty real_, and its destructor would then call Close
  // through it. Wrappers are handed around by unique_ptr instead, which moves without touching the
  // object.
  InterposedFile(InterposedFile&&) = delete;
  InterposedFile& operator=(InterposedFile&&) = delete;

  // These are only declared here: their bodies call into InterposedFileSystem, which is still an
  // incomplete type at this point.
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
  // Not owned. Calls through this reference are virtual, which is how a test's override gets to
  // run.
  InterposedFileSystem& fs_;
  std::unique_ptr<File> real_;
  bool closed_ = false;
};

// The real calls of a POSIX system, with the file system and every file it
// opens swapped for an object of the test's: a test overrides the call it
// wants to fail, come up short or record (a file's call gets the real file),
// and the rest go to the system.
class InterposedFileSystem : public FileSystem {
 public:
  Opened Open(const std::string& name, int flags, unsigned mode) override {
    // An override can return a failure of its own, or call this method to get the real file
    // already wrapped.
    return Wrap(real_.Open(name, flags, mode));
  }
  std::unique_ptr<File> StandardInput() override {
    // This call yields a bare File pointer rather than an Opened, so the wrapper is built here and
    // not by Wrap.
    return std::make_unique<InterposedFile>(*this, real_.StandardInput());
  }
  // The calls that take names have no wrapper to pass through: they act on the real system
  // directly, and a test overrides them as they are.
  int SyncDirectoryOf(const std::string& name) override { return real_.SyncDirectoryOf(name); }
  int Rename(const std::string& from, const std::string& to) override {
    return real_.Rename(from, to);
  }
  int Remove(const std::string& name) override { return real_.Remove(name); }
  int ChangeDirectory(const std::string& name) override { return real_.ChangeDirectory(name); }
  std::vector<std::string> ListCurrentDirectory() override { return real_.ListCurrentDirectory(); }
  std::int64_t FileSizeLimit() override { return real_.FileSizeLimit(); }
  int SpaceOf(const std::string& name, FileSpace& space) override {
    return real_.SpaceOf(name, space);
  }

  // The calls of its files.
  virtual std::int64_t ReadAt(File& file, std::uint8_t* data, std::size_t size,
                              std::int64_t offset) {
    // The argument is the real file and not its wrapper, so this call does not come back here. An
    // override can pass on a smaller size to make a short read, or return a result without calling
    // the file at all.
    return file.ReadAt(data, size, offset);
  }
  virtual std::int64_t Read(File& file, std::uint8_t* data, std::size_t size) {
    return file.Read(data, size);
  }
  virtual std::int64_t WriteAt(File& file, const std::uint8_t* data, std::size_t size,
                               std::int64_t offset) {
    return file.WriteAt(data, size, offset);
  }
  virtual int Status(File& file, FileStatus& status) { return file.Status(status); }
  virtual int ReserveKeepingSize(File& file, std::int64_t offset, std::int64_t size) {
    return file.ReserveKeepingSize(offset, size);
  }
  virtual int Truncate(File& file, std::int64_t size) { return file.Truncate(size); }
  virtual int Sync(File& file) { return file.Sync(); }
  virtual int SyncData(File& file) { return file.SyncData(); }
  virtual std::int64_t Seek(File& file, std::int64_t offset, int whence) {
    return file.Seek(offset, whence);
  }
  virtual int Lock(File& file, LockKind kind) { return file.Lock(kind); }
  virtual int Unlock(File& file) { return file.Unlock(); }
  virtual int LockRange(File& file, LockKind kind) { return file.LockRange(kind); }
  virtual int UnlockRange(File& file) { return file.UnlockRange(); }
  virtual int RangeLockHolderOf(File& file, LockKind kind, RangeLockHolder& holder) {
    return file.RangeLockHolderOf(kind, holder);
  }
  virtual int LockForProcess(File& file, LockKind kind) { return file.LockForProcess(kind); }
  virtual Locking LockingOf(File& file) { return file.LockingOf(); }
  // The real file's duplicate is a real file again. Without Wrap, calls on the duplicate would go
  // past the overrides.
  virtual Opened Duplicate(File& file) { return Wrap(file.Duplicate()); }
  virtual bool IsTerminal(File& file) { return file.IsTerminal(); }
  virtual int EchoOff(File& file) { return file.EchoOff(); }
  virtual int EchoOn(File& file) { return file.EchoOn(); }
  // Reached at most once for each wrapper, because InterposedFile::Close keeps count. A duplicate
  // has a wrapper of its own and so is closed separately.
  virtual int Close(File& file) { return file.Close(); }

 protected:
  // A failed open passes through unchanged, so the caller sees the result just as the system gave
  // it. Only an open file is moved into a wrapper, which then owns it.
  Opened Wrap(Opened opened) {
    if (opened.is_open()) {
      opened.file = std::make_unique<InterposedFile>(*this, std::move(opened.file));
    }
    return opened;
  }

 private:
  PosixFileSystem real_;
};

// The bodies stand after both classes because they need InterposedFileSystem complete, and they
// are inline so that several sources can include this header.
inline std::int64_t InterposedFile::ReadAt(std::uint8_t* data, std::size_t size,
                                           std::int64_t offset) {
  return fs_.ReadAt(*real_, data, size, offset);
}
inline std::int64_t InterposedFile::Read(std::uint8_t* data, std::size_t size) {
  return fs_.Read(*real_, data, size);
}
inline std::int64_t InterposedFile::WriteAt(const std::uint8_t* data, std::size_t size,
                                            std::int64_t offset) {
  return fs_.WriteAt(*real_, data, size, offset);
}
inline int InterposedFile::Status(FileStatus& status) { return fs_.Status(*real_, status); }
inline int InterposedFile::ReserveKeepingSize(std::int64_t offset, std::int64_t size) {
  return fs_.ReserveKeepingSize(*real_, offset, size);
}
inline int InterposedFile::Truncate(std::int64_t size) { return fs_.Truncate(*real_, size); }
inline int InterposedFile::Sync() { return fs_.Sync(*real_); }
inline int InterposedFile::SyncData() { return fs_.SyncData(*real_); }
inline std::int64_t InterposedFile::Seek(std::int64_t offset, int whence) {
  return fs_.Seek(*real_, offset, whence);
}
inline int InterposedFile::Lock(LockKind kind) { return fs_.Lock(*real_, kind); }
inline int InterposedFile::Unlock() { return fs_.Unlock(*real_); }
inline int InterposedFile::LockRange(LockKind kind) { return fs_.LockRange(*real_, kind); }
inline int InterposedFile::UnlockRange() { return fs_.UnlockRange(*real_); }
inline int InterposedFile::RangeLockHolderOf(LockKind kind, RangeLockHolder& holder) {
  return fs_.RangeLockHolderOf(*real_, kind, holder);
}
inline int InterposedFile::LockForProcess(LockKind kind) {
  return fs_.LockForProcess(*real_, kind);
}
inline Locking InterposedFile::LockingOf() { return fs_.LockingOf(*real_); }
inline Opened InterposedFile::Duplicate() { return fs_.Duplicate(*real_); }
inline bool InterposedFile::IsTerminal() { return fs_.IsTerminal(*real_); }
inline int InterposedFile::EchoOff() { return fs_.EchoOff(*real_); }
inline int InterposedFile::EchoOn() { return fs_.EchoOn(*real_); }
// Closed once through the file system, however often it is asked.
inline int InterposedFile::Close() {
  // Later calls report success without reaching the file system, even when the first close failed,
  // so a close error is returned only once.
  if (closed_) return 0;
  // Set before the call: if an override throws from an explicit close, the destructor does not
  // call it a second time.
  closed_ = true;
  return fs_.Close(*real_);
}

}  // namespace dacfg::test
