// SPDX-License-Identifier: MIT
// Backups of the record files (NAME.bak, the bytes before the first change),
// the flush of every record written, and the writer's preparation that finds
// every fault before a byte is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "files/record_file.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::FatalCodeOf;
using test::Pattern;
using test::ReadBytes;
using test::WriteBytes;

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

TEST(RecordSyncTest, EachWriteIsFlushedAndANewFilesDirectoryToo) {
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  RecordFiles files{fs};
  files.OpenRecordFile(1, "Node.cfg", 294);
  files.WriteRecord(1, 1, Bytes(294, 'a'));
  EXPECT_EQ(fs.data_syncs, 1) << "on the disk before WriteRecord returns";
  EXPECT_EQ(fs.directory_syncs, 1) << "and the new name with it";
  files.WriteRecord(1, 2, Bytes(294, 'b'));
  EXPECT_EQ(fs.data_syncs, 2);
  EXPECT_EQ(fs.directory_syncs, 1) << "once";
  files.CloseAllFiles();
  EXPECT_EQ(fs.syncs, 0) << "nothing left to flush at the close";

  files.OpenRecordFile(1, "Node.cfg", 294);
  EXPECT_EQ(fs.directory_syncs, 1) << "an existing file's name is on the disk already";
  fs.sync_error = EIO;
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, Bytes(294, 'c')); }),
            ErrorCode::kDeviceIoError);
  fs.sync_error = 0;
  files.CloseAllFiles();

  // Two files created together, never written: each is flushed at its
  // close, their directory once.
  {
    RecordFiles created{fs};
    const int directory_syncs = fs.directory_syncs;
    created.OpenRecordFile(1, "DA.CFG", 131);
    created.OpenRecordFile(2, "other.cfg", 131);
    created.CloseAllFiles();
    EXPECT_EQ(fs.directory_syncs, directory_syncs + 1);
  }

  // A writer that flushes once, at the close.
  RecordFiles batch{fs};
  batch.SyncEachWrite(false);
  batch.OpenRecordFile(1, "Node.cfg", 294);
  const int data_syncs = fs.data_syncs;
  const int syncs = fs.syncs;
  batch.WriteRecord(1, 1, Bytes(294, 'd'));
  batch.WriteRecord(1, 2, Bytes(294, 'e'));
  EXPECT_EQ(fs.data_syncs, data_syncs);
  batch.CloseAllFiles();
  EXPECT_EQ(fs.syncs, syncs + 1);
}

// PrepareWrite finds what a write of many records would meet before the
// first byte: a file opened only for reading, a full disk.
TEST(PrepareWriteTest, FindsEveryFaultBeforeAByteIsWritten) {
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  WriteBytes("Node.cfg", Bytes(294, 'o'));

  RecordFiles full{fs};
  full.OpenRecordFile(1, "Node.cfg", 294);
  fs.reserve_error = ENOSPC;
  EXPECT_EQ(FatalCodeOf([&] { full.PrepareWrite(1, 1, 255); }), ErrorCode::kDiskFull);
  fs.reserve_error = 0;
  EXPECT_EQ(full.FileLength(1), 294) << "the length is kept";
  full.PrepareWrite(1, 1, 255);
  EXPECT_EQ(full.FileLength(1), 294) << "space is reserved, the length is kept";
  // The file-size limit (ulimit -f) would stop the writes part way.
  fs.file_size_limit = 294 * 100;
  EXPECT_EQ(FatalCodeOf([&] { full.PrepareWrite(1, 1, 255); }), ErrorCode::kDiskFull);
  full.PrepareWrite(1, 1, 100);
  fs.file_size_limit = -1;
  full.CloseAllFiles();
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'o'));

  // A file that opens only for reading (the open for writing refused).
  fs.open_errors = {{O_RDWR, EACCES}, {O_WRONLY, EACCES}};
  RecordFiles read_only{fs};
  read_only.KeepBackups();
  read_only.OpenRecordFile(1, "Node.cfg", 294);
  fs.open_errors.clear();
  EXPECT_EQ(FatalCodeOf([&] { read_only.PrepareWrite(1, 1, 2); }), ErrorCode::kPathFileAccessError);
  EXPECT_FALSE(std::filesystem::exists("Node.cfg.bak")) << "checked before the backup";
  read_only.CloseAllFiles();
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'o'));
}

TEST(PrepareWriteTest, CutFileCutsAfterTheBackup) {
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  WriteBytes("Node.cfg", Pattern(900));
  RecordFiles files{fs};
  files.KeepBackups();
  files.OpenRecordFile(1, "Node.cfg", 294);
  files.CutFile(1, 294);
  files.CloseAllFiles();
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Pattern(900));
  Bytes first = Pattern(900);
  first.resize(294);
  EXPECT_EQ(ReadBytes("Node.cfg"), first);
}

}  // namespace
}  // namespace dacfg
