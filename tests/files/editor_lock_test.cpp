// SPDX-License-Identifier: MIT
// One editor per directory: a second one waits for the first, told which
// process it is; a killed editor leaves a file but no lock; a run that may
// not write the lock file only looks, and changes nothing.
#include "files/editor_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/record_file.hpp"
#include "support/file_test_support.hpp"
#include "support/other_editor.hpp"

namespace dacfg {
namespace {

using test::FatalCodeOf;

// A lock wait that records each call and, at each, runs `each` with the
// call's number; it gives up after `patience` calls.
class RecordingWait : public LockWait {
 public:
  explicit RecordingWait(int patience, std::function<void(int)> each = {})
      : patience_(patience), each_(std::move(each)) {}
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override {
    files.push_back(file);
    conflicts.push_back(conflict);
    if (each_) each_(static_cast<int>(files.size()));
    return static_cast<int>(files.size()) <= patience_;
  }
  void Taken(const std::string& /*file*/) override { ++taken; }
  std::vector<std::string> files;
  std::vector<LockConflict> conflicts;
  int taken = 0;

 private:
  int patience_;
  std::function<void(int)> each_;
};

// Whether a lock of another open file would be refused now (an OFD lock
// meets a classic one of the same process).
bool HeldBySomeone() {
  const int fd = ::open(kEditorLockName, O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool refused = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0;
  if (fd >= 0) ::close(fd);
  return refused;
}

class EditorLockTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
};

TEST_F(EditorLockTest, ASecondEditorWaitsToldWhichProcessHoldsTheLockUntilItEnds) {
  struct Case {
    Locking locking;
    bool named;  // over the network the server's answer may be another machine's process
  };
  for (const Case& c : {Case{Locking::kLocal, true}, Case{Locking::kOneLock, false},
                        Case{Locking::kMandatory, false}}) {
    SCOPED_TRACE(static_cast<int>(c.locking));
    test::OtherEditor first("first editor");
    ASSERT_TRUE(first.held());
    const int first_pid = first.pid();
    fs.locking = c.locking;
    EditorLock second(fs);
    RecordingWait wait(10, [&](int call) {
      if (call == 3) first.End(false);
    });
    EXPECT_EQ(second.Take(wait), EditorRole::kEditor);
    ASSERT_EQ(wait.files, std::vector<std::string>(3, kEditorLockName));
    EXPECT_EQ(wait.taken, 1);
    for (const LockConflict& conflict : wait.conflicts) {
      EXPECT_EQ(conflict.kind, LockKind::kExclusive);
      EXPECT_EQ(conflict.pid, c.named ? first_pid : 0);
      EXPECT_EQ(conflict.process, c.named ? "first editor" : "");
    }
    // (The look closes a descriptor of the file, which ends this process's
    // lock: it comes last.)
    EXPECT_TRUE(HeldBySomeone()) << "the second one holds it now";
  }
}

TEST_F(EditorLockTest, AKilledEditorLeavesItsFileButNotItsLock) {
  test::OtherEditor first("killed");
  ASSERT_TRUE(first.held());
  first.End(true);
  ASSERT_TRUE(std::filesystem::exists(kEditorLockName));
  EditorLock next(fs);
  RecordingWait wait(0);
  EXPECT_EQ(next.Take(wait), EditorRole::kEditor);
  EXPECT_TRUE(wait.files.empty()) << "taken at once";
}

TEST_F(EditorLockTest, GivingUpTheWaitIsPermissionDeniedAndLeavesTheFirstHolding) {
  test::OtherEditor first("first");
  ASSERT_TRUE(first.held());
  EditorLock second(fs);
  RecordingWait wait(2);
  EXPECT_EQ(FatalCodeOf([&] { second.Take(wait); }), ErrorCode::kPermissionDenied);
  EXPECT_EQ(wait.files.size(), 3U);
  EXPECT_EQ(wait.taken, 0);
  EXPECT_TRUE(HeldBySomeone());
}

TEST_F(EditorLockTest, ARunThatMayNotWriteTheLockFileOnlyLooks) {
  for (const int error : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT}) {
    SCOPED_TRACE(error);
    fs.open_errors[O_CREAT] = error;
    EditorLock lock(fs);
    RecordingWait wait(0);
    EXPECT_EQ(lock.Take(wait), EditorRole::kViewer);
    EXPECT_EQ(lock.refusal(), error);
    EXPECT_FALSE(std::filesystem::exists(kEditorLockName));
  }
  fs.open_errors[O_CREAT] = EIO;
  EditorLock lock(fs);
  RecordingWait wait(0);
  EXPECT_EQ(FatalCodeOf([&] { lock.Take(wait); }), FileErrorCode(FileOperation::kOpen, EIO))
      << "any other failure ends the run";
}

TEST_F(EditorLockTest, ALinkOrAnythingButAPlainFileIsRefusedAndNothingIsMade) {
  const std::vector<std::function<void()>> plant = {
      [] { std::filesystem::create_symlink("elsewhere", kEditorLockName); },
      [] { std::filesystem::create_directory(kEditorLockName); },
      [] { ASSERT_EQ(::mkfifo(kEditorLockName, 0600), 0); },
  };
  for (std::size_t i = 0; i < plant.size(); ++i) {
    SCOPED_TRACE(i);
    plant[i]();
    EditorLock lock(fs);
    RecordingWait wait(0);
    bool fatal = false;
    try {
      lock.Take(wait);
    } catch (const FatalErrorException&) {
      fatal = true;
    }
    EXPECT_TRUE(fatal);
    EXPECT_FALSE(std::filesystem::exists("elsewhere")) << "a link is never followed";
    std::filesystem::remove(kEditorLockName);
  }
}

// Another user's lock file, which this one may read but not write, is held
// by a flock lock: each editor takes one, and the classic lock beside it
// where it can, so either kind of editor stops the other.
TEST_F(EditorLockTest, ALockFileThisUserMayOnlyReadIsLockedAllTheSame) {
  test::WriteFile(kEditorLockName, "");
  fs.open_errors[O_CREAT] = EACCES;
  {
    test::OtherEditor first("writer");
    ASSERT_TRUE(first.held());
    const int first_pid = first.pid();
    EditorLock second(fs);
    RecordingWait wait(10, [&](int call) {
      if (call == 2) first.End(false);
    });
    EXPECT_EQ(second.Take(wait), EditorRole::kEditor);
    ASSERT_EQ(wait.conflicts.size(), 2U);
    EXPECT_EQ(wait.conflicts[0].pid, first_pid) << "the writer's classic lock names it";
    EXPECT_EQ(second.refusal(), 0);
    test::OtherEditor third("third");
    EXPECT_FALSE(third.held()) << "the reader's flock lock stops a writer";
  }
  fs.locking = Locking::kOneLock;  // where flock is a fcntl lock, a reader cannot lock
  EditorLock over_nfs(fs);
  RecordingWait wait(0);
  EXPECT_EQ(over_nfs.Take(wait), EditorRole::kViewer);
  EXPECT_EQ(over_nfs.refusal(), EACCES);
}

// Once changes are refused, a record file opens for reading only: its
// bytes are read, and a write or a new file is refused as the directory
// refused the lock file: as a read-only mount refuses them for EROFS, as a
// directory the program may not write for EACCES, as a disk without a free
// entry for ENOSPC.
TEST(LookOnlyFileSystem, ReadsButRefusesEveryChangeAsTheDirectoryRefusedTheLockFile) {
  struct Case {
    int refusal;
    int write_error;   // the first write's
    int create_error;  // a new file's
  };
  for (const Case& c :
       {Case{EROFS, EROFS, EROFS}, Case{EACCES, EACCES, EACCES}, Case{ENOSPC, EACCES, ENOSPC}}) {
    SCOPED_TRACE(c.refusal);
    test::ScratchDirectory dir;
    test::WriteBytes("DA.CFG", test::Pattern(20));
    LookOnlyFileSystem fs;
    fs.RefuseChanges(c.refusal);
    RecordFiles files(fs);
    files.KeepBackups();
    files.OpenRecordFile(1, "DA.CFG", 10);
    std::vector<std::uint8_t> record(10);
    files.ReadRecord(1, 2, record);
    EXPECT_EQ(record[0], 10);
    EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, record); }),
              FileErrorCode(FileOperation::kWrite, c.write_error));
    EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(2, "Node.cfg", 10); }),
              FileErrorCode(FileOperation::kCreate, c.create_error));
    EXPECT_FALSE(files.OpenExistingRecordFile(3, "Other.cfg", 10)) << "missing, not refused";
    files.CloseAllFiles();
    EXPECT_EQ(test::DirectoryContents("."),
              (std::map<std::string, std::string>{{"DA.CFG", test::ReadFile("DA.CFG").value()}}));
    EXPECT_EQ(test::ReadBytes("DA.CFG"), test::Pattern(20));
  }
}

}  // namespace
}  // namespace dacfg
