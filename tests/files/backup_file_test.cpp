// SPDX-License-Identifier: MIT
// Backups of the record files: NAME.bak, the bytes before the first change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/record_file.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::FatalCodeOf;
using test::Pattern;
using test::ReadBytes;
using test::WriteBytes;

constexpr int kNode = 2;

void EmptyDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
}

class BackupTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
};

TEST_F(BackupTest, TheFirstWriteOfEachFileKeepsItsBytesOncePerRun) {
  const Bytes before = Pattern(600);
  WriteBytes("Node.cfg", before);
  ::chmod("Node.cfg", 0640);
  WriteBytes("Node.cfg.bak", Bytes{9, 9});  // from an earlier run: replaced
  {
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(1, "Node.cfg", 294);
    run.WriteRecord(1, 1, Bytes(294, 'a'));
    EXPECT_EQ(ReadBytes("Node.cfg.bak"), before);
    run.WriteRecord(1, 2, Bytes(294, 'b'));
    // Closed and opened again in the same run: still the bytes of its start.
    run.CloseAllFiles();
    run.OpenRecordFile(1, "Node.cfg", 294);
    run.WriteRecord(1, 3, Bytes(294, 'c'));
    run.CloseAllFiles();
  }
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), before);
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak.tmp"));
  struct stat st {};
  ASSERT_EQ(::stat("Node.cfg.bak", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640U) << "the backup is no more readable than the file";

  // The next run keeps what the last one left.
  const Bytes after_first_run = ReadBytes("Node.cfg");
  RecordFiles next{fs};
  next.KeepBackups();
  next.OpenRecordFile(1, "Node.cfg", 294);
  next.WriteRecord(1, 1, Bytes(294, 'z'));
  next.CloseAllFiles();
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), after_first_run);
}

TEST_F(BackupTest, NoBackupOfAFileThatDidNotExistOrIsOnlyRead) {
  WriteBytes("DA.CFG.bak", Bytes{7});
  WriteBytes("Node.cfg", Bytes(10, 'r'));
  RecordFiles run{fs};
  run.KeepBackups();
  run.OpenRecordFile(1, "DA.CFG", 131);  // created here
  run.CloseAllFiles();
  run.OpenRecordFile(1, "DA.CFG", 131);
  run.WriteRecord(1, 1, Bytes(131, 's'));
  run.CloseAllFiles();
  EXPECT_EQ(ReadBytes("DA.CFG.bak"), Bytes{7}) << "an older backup stays as it was";

  run.OpenRecordFile(1, "Node.cfg", 294);
  Bytes area(294);
  run.ReadRecord(1, 1, area);
  run.CloseAllFiles();
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak"));

  // Without KeepBackups, nothing is kept.
  RecordFiles plain{fs};
  plain.OpenRecordFile(1, "Node.cfg", 294);
  plain.WriteRecord(1, 1, Bytes(294, 'w'));
  plain.CloseAllFiles();
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak"));
}

TEST_F(BackupTest, AFileFoundByItsCaseBlindNameKeepsItsBackupBesideIt) {
  WriteBytes("node.CFG", Bytes(294, 'o'));
  RecordFiles run{fs};
  run.KeepBackups();
  run.OpenRecordFile(1, "Node.cfg", 294);
  run.WriteRecord(1, 1, Bytes(294, 'n'));
  run.CloseAllFiles();
  EXPECT_EQ(ReadBytes("node.CFG.bak"), Bytes(294, 'o'));
}

// A backup that cannot be written refuses the write: the file stays as it
// was, the old backup too, and the failure names the backup.
TEST_F(BackupTest, ABackupThatCannotBeWrittenRefusesTheWrite) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    ErrorCode code;
  };
  const std::vector<Case> cases = {
      {"no room for the copy", [&] { fs.short_write = 0; }, ErrorCode::kDiskFull},
      {"the copy cannot be created", [&] { fs.open_errors[O_CREAT] = ENOSPC; },
       ErrorCode::kTooManyFiles},
      {"the rename is refused", [&] { fs.rename_error = EACCES; }, ErrorCode::kPathFileAccessError},
      {"the flush fails", [&] { fs.sync_error = EIO; }, ErrorCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("DA.CFG", Bytes(131, 'o'));
    WriteBytes("DA.CFG.bak", Bytes{1});
    fs = test::FailingFileSystem{};
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(1, "DA.CFG", 131);
    c.fault();
    EXPECT_EQ(FatalCodeOf([&] { run.WriteRecord(1, 1, Bytes(131, 'n')); }), c.code);
    EXPECT_EQ(run.failed_file(), "DA.CFG.bak");
    fs = test::FailingFileSystem{};
    run.CloseAllFiles();
    EXPECT_EQ(ReadBytes("DA.CFG"), Bytes(131, 'o'));
    EXPECT_EQ(ReadBytes("DA.CFG.bak"), Bytes{1});
    EXPECT_FALSE(std::filesystem::exists("DA.CFG.bak.tmp"));
  }
}

// The temporary copy is always a file made new: a link someone put at its
// name is removed, its target untouched, and so is a copy a killed run
// left; a copy another program holds locked while it writes stops the
// backup, touching nothing.
TEST_F(BackupTest, TheTemporaryCopyIsNeverALinkOrAFileThatWasThere) {
  WriteBytes("victim", Bytes{'v'});
  WriteBytes("Node.cfg", Bytes(294, 'o'));
  std::filesystem::create_symlink("victim", "Node.cfg.bak.tmp");
  std::filesystem::create_symlink("victim", "Node.cfg.bak");
  {
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    run.WriteRecord(kNode, 1, Bytes(294, 'n'));
  }
  EXPECT_EQ(ReadBytes("victim"), Bytes{'v'});
  EXPECT_FALSE(std::filesystem::is_symlink("Node.cfg.bak"));
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes(294, 'o'));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("Node.cfg.bak.tmp")));

  // A dangling link: its target is not created.
  std::filesystem::create_symlink("nowhere", "Node.cfg.bak.tmp");
  {
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    run.WriteRecord(kNode, 1, Bytes(294, 'm'));
  }
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes(294, 'n'));

  // A copy left by a killed run is replaced; one being written is not.
  WriteBytes("Node.cfg.bak.tmp", Bytes{'s', 't', 'a', 'l', 'e'});
  {
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    run.WriteRecord(kNode, 1, Bytes(294, 'l'));
  }
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes(294, 'm'));
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak.tmp"));
  WriteBytes("Node.cfg.bak.tmp", Bytes{'b', 'u', 's', 'y'});
  const int writer = ::open("Node.cfg.bak.tmp", O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  {
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    EXPECT_EQ(FatalCodeOf([&] { run.WriteRecord(kNode, 1, Bytes(294, 'x')); }),
              ErrorCode::kPermissionDenied);
  }
  ::close(writer);
  EXPECT_EQ(ReadBytes("Node.cfg.bak.tmp"), (Bytes{'b', 'u', 's', 'y'}));
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes(294, 'm'));
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'l'));
}

// A write that finds no disk space replaces no backup: the space is found
// before the backup is written.
TEST_F(BackupTest, ARefusedWriteLeavesTheOldBackup) {
  WriteBytes("Node.cfg", Bytes(294, 'o'));
  WriteBytes("Node.cfg.bak", Bytes{1});
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many);
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    fs.reserve_error = ENOSPC;
    EXPECT_EQ(FatalCodeOf([&] {
                if (many) {
                  run.PrepareWrite(kNode, 1, 255);
                } else {
                  run.WriteRecord(kNode, 2, Bytes(294, 'n'));
                }
              }),
              ErrorCode::kDiskFull);
    fs.reserve_error = 0;
    fs.file_size_limit = 294;
    EXPECT_EQ(FatalCodeOf([&] {
                if (many) {
                  run.PrepareWrite(kNode, 1, 2);
                } else {
                  run.WriteRecord(kNode, 2, Bytes(294, 'n'));
                }
              }),
              ErrorCode::kDiskFull);
    fs.file_size_limit = -1;
    run.CloseAllFiles();
    EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes{1});
    EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'o'));
  }
}

// A change of two files finds every fault of either before it copies a
// backup or reserves a block of either: DA.CFG, whose record changes in
// place, is never reserved, and Node.cfg's faults leave both files, both
// backups and the directory as they were.
TEST_F(BackupTest, AChangeOfTwoFilesFindsEveryFaultBeforeEitherIsTouched) {
  constexpr int kSite = 1;
  struct Case {
    const char* what;
    std::function<void()> fault;
    const char* failed_file;
  };
  // Node.cfg grows by 254 records, 74,676 bytes; each backup takes a block.
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(".", &disk), 0);
  const auto block = static_cast<std::int64_t>(disk.f_frsize);
  const std::int64_t records = (254 * 294 + block - 1) / block * block;
  const std::int64_t backups = 2 * ((294 + block - 1) / block * block);
  const std::vector<Case> cases = {
      {"the file-size limit", [&] { fs.file_size_limit = 294 * 100; }, "Node.cfg"},
      {"no room for the records", [&] { fs.free_space = records - block; }, "Node.cfg"},
      {"no room for the records and the backups", [&] { fs.free_space = records; }, "DA.CFG.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyDirectory();
    WriteBytes("DA.CFG", Bytes(131, 's'));
    WriteBytes("Node.cfg", Bytes(294, 'o'));
    WriteBytes("DA.CFG.bak", Bytes{1});
    WriteBytes("Node.cfg.bak", Bytes{2});
    fs = test::FailingFileSystem{};
    RecordFiles run{fs};
    run.KeepBackups();
    run.OpenRecordFile(kSite, "DA.CFG", 131);
    run.OpenRecordFile(kNode, "Node.cfg", 294);
    c.fault();
    const std::vector<RecordFiles::FileChange> changes = {{kSite, 1, 1}, {kNode, 1, 255}};
    EXPECT_EQ(FatalCodeOf([&] { run.PrepareChanges(changes); }), ErrorCode::kDiskFull);
    EXPECT_EQ(run.failed_file(), c.failed_file);
    EXPECT_EQ(fs.reserves, 0);
    run.CloseAllFiles();
    EXPECT_EQ(test::DirectoryContents("."),
              (std::map<std::string, std::string>{{"DA.CFG", std::string(131, 's')},
                                                  {"DA.CFG.bak", "\x01"},
                                                  {"Node.cfg", std::string(294, 'o')},
                                                  {"Node.cfg.bak", "\x02"}}));
  }
  // With room for both, the backups are kept and only Node.cfg's new
  // records are reserved.
  EmptyDirectory();
  WriteBytes("DA.CFG", Bytes(131, 's'));
  WriteBytes("Node.cfg", Bytes(294, 'o'));
  fs = test::FailingFileSystem{};
  fs.free_space = records + backups;
  RecordFiles run{fs};
  run.KeepBackups();
  run.OpenRecordFile(kSite, "DA.CFG", 131);
  run.OpenRecordFile(kNode, "Node.cfg", 294);
  const std::vector<RecordFiles::FileChange> changes = {{kSite, 1, 1}, {kNode, 1, 255}};
  run.PrepareChanges(changes);
  EXPECT_EQ(fs.reserves, 1);
  EXPECT_EQ(run.FileLength(kNode), 294) << "the length is kept";
  run.SyncEachWrite(false);
  for (int n = 1; n <= 255; ++n) run.WriteRecord(kNode, n, Bytes(294, 'n'));
  EXPECT_EQ(fs.reserves, 1) << "the records go into the blocks reserved for them";
  run.CloseAllFiles();
  EXPECT_EQ(ReadBytes("DA.CFG.bak"), Bytes(131, 's'));
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Bytes(294, 'o'));
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(255 * 294, 'n'));
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak.tmp"));
}

// A record rewritten in place needs no new block: on a full disk it is
// written all the same (once its backup is kept), while a record past the
// end is "Disk full" with the file as it was.
TEST_F(BackupTest, ARecordRewrittenInPlaceNeedsNoRoom) {
  WriteBytes("Node.cfg", Bytes(588, 'o'));
  RecordFiles run{fs};
  run.OpenRecordFile(kNode, "Node.cfg", 294);
  fs.free_space = 0;
  run.WriteRecord(kNode, 2, Bytes(294, 'n'));
  EXPECT_EQ(fs.reserves, 0);
  EXPECT_EQ(FatalCodeOf([&] { run.WriteRecord(kNode, 3, Bytes(294, 'n')); }), ErrorCode::kDiskFull);
  run.CloseAllFiles();
  Bytes expected(294, 'o');
  expected.resize(588, 'n');
  EXPECT_EQ(ReadBytes("Node.cfg"), expected);
}

TEST_F(BackupTest, ASparseFileIsCopiedWithItsHoles) {
  {
    const int fd = ::open("Node.cfg", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const Bytes data = Pattern(294);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 294), 294);
    ASSERT_EQ(::ftruncate(fd, std::int64_t{1} << 32), 0);  // 4 GiB, nearly all hole
    ::close(fd);
  }
  RecordFiles run{fs};
  run.KeepBackups();
  run.OpenRecordFile(1, "Node.cfg", 294);
  run.WriteRecord(1, 3, Bytes(294, 'c'));
  run.CloseAllFiles();
  struct stat st {};
  ASSERT_EQ(::stat("Node.cfg.bak", &st), 0);
  EXPECT_EQ(st.st_size, std::int64_t{1} << 32);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "holes stay holes";
  std::ifstream in("Node.cfg.bak", std::ios::binary);
  Bytes first(3 * 294);
  in.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
  Bytes expected(3 * 294, 0);
  const Bytes data = Pattern(294);
  std::copy(data.begin(), data.end(), expected.begin() + 294);
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace dacfg
