// SPDX-License-Identifier: MIT
#include "files/record_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "files/counted_field.hpp"
#include "files/file_system.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::BytesOf;
using test::FatalCodeOf;
using test::Pattern;
using test::ReadBytes;
using test::WriteBytes;

// Files are named without a directory in these tests, and dir finds them under its own path, so
// the scratch directory is the current one. Members are destroyed in reverse order: the table goes
// first, while the file system it was built on still exists, and the directory last.
class RecordFileTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  RecordFiles files{fs};
};

TEST_F(RecordFileTest, MissingFileIsCreatedEmptyWithTheExactName) {
  // The umask is fixed because the mode checked below depends on it: 0666 without 022 is 0644. It
  // is put back before the first assertion, so a failure cannot leave it changed for other tests.
  const mode_t mask = ::umask(022);
  files.OpenRecordFile(1, "Node.cfg", 294);
  ::umask(mask);
  EXPECT_TRUE(files.IsOpen(1));
  EXPECT_EQ(files.FileLength(1), 0);
  files.CloseFile(1);
  EXPECT_FALSE(files.IsOpen(1));

  ASSERT_TRUE(std::filesystem::exists(dir.File("Node.cfg")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("Node.cfg")), 0u);
  EXPECT_EQ(fs.ListCurrentDirectory(), std::vector<std::string>{"Node.cfg"});
  struct stat st {};
  ASSERT_EQ(::stat("Node.cfg", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(RecordFileTest, ReadPartlyBeyondTheEndGivesZeroBytesAndLeavesTheFile) {
  const Bytes original = Pattern(100);
  WriteBytes("DA.CFG", original);
  files.OpenRecordFile(1, "DA.CFG", 131);
  // The fill of 0xAA shows that the zeros come from ReadRecord. Of the 131 bytes, 100 come from
  // the file and the last 31 must be cleared.
  Bytes area(131, 0xAA);
  files.ReadRecord(1, 1, area);
  files.CloseFile(1);

  Bytes expected = original;
  expected.resize(131, 0);
  EXPECT_EQ(area, expected);
  EXPECT_EQ(ReadBytes("DA.CFG"), original);
  EXPECT_EQ(fs.writes, 0);
}

TEST_F(RecordFileTest, ReadWhollyBeyondTheEndGivesZeroBytes) {
  files.OpenRecordFile(1, "Node.cfg", 294);
  Bytes area(294, 0xAA);
  // Record 5 would start at byte 4 * 294 = 1176 of an empty file. This is no error, and reading
  // there must not lengthen the file.
  files.ReadRecord(1, 5, area);
  EXPECT_EQ(area, Bytes(294, 0));
  EXPECT_EQ(files.FileLength(1), 0);
}

TEST_F(RecordFileTest, RecordsAreAddressedByNumberInOneTransferEach) {
  WriteBytes("r.dat", BytesOf("abcdefghijkl"));
  files.OpenRecordFile(1, "r.dat", 4);
  Bytes area(4);
  // Numbers count from 1, so record n starts at (n - 1) * 4: record 2 is at byte 4 and record 3 at
  // byte 8.
  files.ReadRecord(1, 2, area);
  EXPECT_EQ(area, BytesOf("efgh"));
  EXPECT_EQ(fs.reads, 1);
  // An area shorter than the record starts at the record too.
  Bytes small(2);
  files.ReadRecord(1, 3, small);
  EXPECT_EQ(small, BytesOf("ij"));
  files.WriteRecord(1, 1, BytesOf("WXYZ"));
  EXPECT_EQ(fs.writes, 1);
  EXPECT_EQ(ReadBytes("r.dat"), BytesOf("WXYZefghijkl"));
}

TEST_F(RecordFileTest, WriteBeyondTheEndGrowsTheFileWithAZeroGap) {
  files.OpenRecordFile(1, "Node.cfg", 294);
  const Bytes area = Pattern(294);
  // Record 3 starts at 2 * 294 = 588 and ends at 882, which becomes the length. The two records
  // skipped over must read as zeros.
  files.WriteRecord(1, 3, area);
  EXPECT_EQ(files.FileLength(1), 882);
  files.CloseAllFiles();

  Bytes expected(588, 0);
  expected.insert(expected.end(), area.begin(), area.end());
  EXPECT_EQ(ReadBytes("Node.cfg"), expected);
}

TEST_F(RecordFileTest, WriteInsideALongerFileChangesOnlyItsRecord) {
  const Bytes original = Pattern(500);
  // The file is longer than one record. Bytes 131 to 499 must survive, so neither the open nor the
  // write may truncate.
  WriteBytes("DA.CFG", original);
  files.OpenRecordFile(1, "DA.CFG", 131);
  const Bytes area(131, 'x');
  files.WriteRecord(1, 1, area);
  files.CloseFile(1);

  Bytes expected = original;
  std::copy(area.begin(), area.end(), expected.begin());
  EXPECT_EQ(ReadBytes("DA.CFG"), expected);
}

TEST_F(RecordFileTest, AFileNamedInOtherCaseIsTheOneOpened) {
  WriteBytes("da.cfg", BytesOf("old"));
  files.OpenRecordFile(1, "DA.CFG", 3);
  files.WriteRecord(1, 1, BytesOf("new"));
  files.CloseFile(1);
  // The listing shows that the old spelling is kept and that no second file appeared under the
  // requested one.
  EXPECT_EQ(fs.ListCurrentDirectory(), std::vector<std::string>{"da.cfg"});
  EXPECT_EQ(ReadBytes("da.cfg"), BytesOf("new"));
}

TEST_F(RecordFileTest, TheExactNameWinsOverOneInOtherCase) {
  // Both spellings exist side by side, so a search that took the first match regardless of case
  // could pick the wrong file.
  WriteBytes("da.cfg", BytesOf("low"));
  WriteBytes("DA.CFG", BytesOf("up!"));
  files.OpenRecordFile(1, "DA.CFG", 3);
  Bytes area(3);
  files.ReadRecord(1, 1, area);
  EXPECT_EQ(area, BytesOf("up!"));
}

TEST_F(RecordFileTest, MisuseOfTheTableEndsTheProgram) {
  WriteBytes("DA.CFG", Pattern(10));
  Bytes area(4);
  // FatalCodeOf gives back the error code with which the call would end the program, so the test
  // can go on with the same table.
  EXPECT_EQ(FatalCodeOf([&] { files.ReadRecord(1, 1, area); }), ErrorCode::kBadFileNameOrNumber);
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, area); }), ErrorCode::kBadFileNameOrNumber);
  EXPECT_EQ(FatalCodeOf([&] { files.FileLength(1); }), ErrorCode::kBadFileNameOrNumber);
  // The refused open must not occupy number 1, which is opened properly below.
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "", 4); }), ErrorCode::kBadFileNameOrNumber);
  files.CloseFile(1);  // not open: nothing happens

  files.OpenRecordFile(1, "DA.CFG", 4);
  // It is the number that is taken, not the name. The check comes before the file is touched:
  // Node.cfg must not have been created by the end of the test.
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "Node.cfg", 4); }),
            ErrorCode::kFileAlreadyOpen);
  // Five bytes do not fit a record length of 4. A shorter area is allowed, a longer one would run
  // into the next record.
  Bytes too_long(5);
  EXPECT_EQ(FatalCodeOf([&] { files.ReadRecord(1, 1, too_long); }), ErrorCode::kBadRecordLength);
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, too_long); }), ErrorCode::kBadRecordLength);
  for (const std::int32_t record : {0, -1}) {
    EXPECT_EQ(FatalCodeOf([&] { files.ReadRecord(1, record, area); }), ErrorCode::kBadRecordNumber);
    EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, record, area); }),
              ErrorCode::kBadRecordNumber);
  }
  files.CloseAllFiles();
  // The ten bytes are unchanged, so the refused writes were stopped before any transfer.
  EXPECT_EQ(ReadBytes("DA.CFG"), Pattern(10));
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
}

TEST_F(RecordFileTest, AFileNumberIsFreeAgainAfterClosing) {
  files.OpenRecordFile(1, "DA.CFG", 131);
  files.CloseAllFiles();
  files.OpenRecordFile(1, "Node.cfg", 294);
  EXPECT_TRUE(files.IsOpen(1));
}

// A file opened read-only after the refusals: reading works, writing fails
// for the reason the open for writing was refused, and the file is kept.
TEST_F(RecordFileTest, ReadOnlyFallBack) {
  const struct {
    int refusal;
    ErrorCode on_write;
  } cases[] = {
      {EACCES, ErrorCode::kPathFileAccessError},
      {EROFS, ErrorCode::kPermissionDenied},
      {EAGAIN, ErrorCode::kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    test::FailingFileSystem failing;
    // Errors are keyed by access mode. Refusing both modes that can write leaves reading as the
    // one way to open the file.
    failing.open_errors = {{O_RDWR, c.refusal}, {O_WRONLY, c.refusal}};
    RecordFiles table(failing);
    WriteBytes("DA.CFG", BytesOf("abcdef"));
    table.OpenRecordFile(1, "DA.CFG", 3);
    // Three attempts are expected: the two refused ones and then the one for reading.
    ASSERT_EQ(failing.open_flags.size(), 3u);
    // The mask drops any other flags of the open, leaving the access mode to compare.
    EXPECT_EQ(failing.open_flags[2] & O_ACCMODE, O_RDONLY);
    Bytes area(3);
    table.ReadRecord(1, 2, area);
    EXPECT_EQ(area, BytesOf("def"));
    // The table has to remember the refusal. A write to a descriptor open for reading gives EBADF,
    // which maps to kPathFileAccessError, but after EROFS or EAGAIN the answer must be
    // kPermissionDenied.
    EXPECT_EQ(FatalCodeOf([&] { table.WriteRecord(1, 1, BytesOf("XYZ")); }), c.on_write);
    table.CloseAllFiles();
    EXPECT_EQ(failing.syncs, 0);
    EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf("abcdef"));
  }
}

// The real case: a write through a descriptor opened for reading only.
TEST_F(RecordFileTest, WritingAFileOpenedForReadingIsAnAccessError) {
  WriteBytes("DA.CFG", BytesOf("abc"));
  fs.open_errors = {{O_RDWR, EACCES}, {O_WRONLY, EACCES}};
  files.OpenRecordFile(1, "DA.CFG", 3);
  // The injected refusals are lifted, so what stops the write is the way the file was opened and
  // not the test's file system.
  fs.open_errors.clear();
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, BytesOf("XYZ")); }),
            ErrorCode::kPathFileAccessError);
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf("abc"));
}

TEST_F(RecordFileTest, WriteOnlyFallBackWritesButCannotRead) {
  WriteBytes("DA.CFG", BytesOf("abc"));
  // Only the open for both reading and writing is refused, so the attempt to open for writing
  // alone succeeds.
  fs.open_errors = {{O_RDWR, EACCES}};
  files.OpenRecordFile(1, "DA.CFG", 3);
  // Record 2 starts at byte 3, right at the end of the old file, and so appends to it.
  files.WriteRecord(1, 2, BytesOf("def"));
  Bytes area(3);
  EXPECT_EQ(FatalCodeOf([&] { files.ReadRecord(1, 1, area); }), ErrorCode::kPathFileAccessError);
  files.CloseAllFiles();
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf("abcdef"));
}

TEST_F(RecordFileTest, OpenFailures) {
  // The same error can mean different things: ENOSPC while creating is kTooManyFiles, although a
  // write that meets it reports kDiskFull.
  const struct {
    int key;  // O_RDWR for every access mode, O_CREAT for the creation
    int error;
    ErrorCode code;
  } cases[] = {
      {O_RDWR, EACCES, ErrorCode::kPathFileAccessError},
      {O_RDWR, EAGAIN, ErrorCode::kPermissionDenied},
      {O_RDWR, ETXTBSY, ErrorCode::kPermissionDenied},
      {O_RDWR, EIO, ErrorCode::kDeviceIoError},
      {O_RDWR, EMFILE, ErrorCode::kTooManyFiles},
      {O_CREAT, ENOSPC, ErrorCode::kTooManyFiles},
      {O_CREAT, EROFS, ErrorCode::kPermissionDenied},
      {O_CREAT, EACCES, ErrorCode::kPathFileAccessError},
      {O_CREAT, ENOENT, ErrorCode::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    test::FailingFileSystem failing;
    // For a creation error the file must be absent, so that the open gets as far as creating it.
    // For the others it exists, and each access mode is refused in turn.
    if (c.key == O_CREAT) {
      failing.open_errors = {{O_CREAT, c.error}};
    } else {
      WriteBytes("DA.CFG", BytesOf("keep"));
      failing.open_errors = {{O_RDWR, c.error}, {O_WRONLY, c.error}, {O_RDONLY, c.error}};
    }
    RecordFiles table(failing);
    EXPECT_EQ(FatalCodeOf([&] { table.OpenRecordFile(1, "DA.CFG", 131); }), c.code);
    // A failed open must leave the number free.
    EXPECT_FALSE(table.IsOpen(1));
    if (c.key == O_CREAT) {
      EXPECT_FALSE(std::filesystem::exists("DA.CFG"));
    } else {
      EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf("keep"));
      // The file is removed so that the creation cases later in the table start without it.
      std::filesystem::remove("DA.CFG");
    }
  }
}

TEST_F(RecordFileTest, ADirectoryWhereTheFileShouldBe) {
  std::filesystem::create_directory("DA.CFG");
  // A directory can be opened for reading, so success of the open is not enough: the table must
  // look at what it got and refuse it.
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "DA.CFG", 131); }),
            ErrorCode::kPathFileAccessError);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(std::filesystem::is_directory("DA.CFG"));
  EXPECT_EQ(fs.closes, 1);  // the directory's descriptor is not kept
}

TEST_F(RecordFileTest, AMissingDirectoryPart) {
  // The first path lacks its directory (ENOENT); the second, below, goes through a regular file
  // (ENOTDIR). Both are reported as a missing path, and no directory is made.
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "nowhere/DA.CFG", 131); }),
            ErrorCode::kPathNotFound);
  WriteBytes("plain", BytesOf("x"));
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "plain/DA.CFG", 131); }),
            ErrorCode::kPathNotFound);
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_EQ(ReadBytes("plain"), BytesOf("x"));
}

// A real read-only file system, where the machine lets the test mount one.
class ReadOnlyMount {
 public:
  // Mounting needs privileges that a test run often lacks. Failure is therefore recorded for the
  // caller to ask about, and does not fail the test.
  explicit ReadOnlyMount(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  // The remount is a separate step because a file has to be written to the new file system before
  // it refuses writes.
  bool MakeReadOnly() {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  ~ReadOnlyMount() {
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open, as after
    // an assertion that leaves the test early. A plain unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

TEST_F(RecordFileTest, AReadOnlyFileSystem) {
  // Being local to the test, the mount is undone before the fixture removes the scratch directory
  // that contains it.
  ReadOnlyMount disk(dir.File("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a file system here";
  WriteBytes("disk/DA.CFG", BytesOf("abc"));
  if (!disk.MakeReadOnly()) GTEST_SKIP() << "cannot make the file system read-only";

  files.OpenRecordFile(1, "disk/DA.CFG", 3);
  Bytes area(3);
  files.ReadRecord(1, 1, area);
  EXPECT_EQ(area, BytesOf("abc"));
  // The kernel refused the open for writing with EROFS, and the write repeats that reason.
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, BytesOf("XYZ")); }),
            ErrorCode::kPermissionDenied);
  files.CloseAllFiles();
  // This file does not exist, so here the refusal comes from creating it, at the open and not at a
  // later write.
  EXPECT_EQ(FatalCodeOf([&] { files.OpenRecordFile(1, "disk/Node.cfg", 294); }),
            ErrorCode::kPermissionDenied);
  EXPECT_EQ(ReadBytes("disk/DA.CFG"), BytesOf("abc"));
}

TEST_F(RecordFileTest, TransferFailuresLeaveTheFileAsItWas) {
  // The direction matters for some errors: EINVAL on a read points to the record number, while
  // EFBIG on a write counts as a full disk.
  const struct {
    bool write;
    int error;
    ErrorCode code;
  } cases[] = {
      {false, EIO, ErrorCode::kDeviceIoError},        {false, EAGAIN, ErrorCode::kPermissionDenied},
      {false, EINVAL, ErrorCode::kBadRecordNumber},   {true, ENOSPC, ErrorCode::kDiskFull},
      {true, EDQUOT, ErrorCode::kDiskFull},           {true, EIO, ErrorCode::kDeviceIoError},
      {true, EBADF, ErrorCode::kPathFileAccessError}, {true, EFBIG, ErrorCode::kDiskFull},
      {true, EAGAIN, ErrorCode::kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    WriteBytes("Node.cfg", Pattern(20));
    test::FailingFileSystem failing;
    RecordFiles table(failing);
    table.OpenRecordFile(1, "Node.cfg", 10);
    Bytes area(10, 'z');
    if (c.write) {
      // The error is set only after the open, so the transfer is what meets it. Record 2 covers
      // bytes 10 to 19, inside the 20 byte file, where any damage would show.
      failing.write_error = c.error;
      EXPECT_EQ(FatalCodeOf([&] { table.WriteRecord(1, 2, area); }), c.code);
    } else {
      failing.read_error = c.error;
      EXPECT_EQ(FatalCodeOf([&] { table.ReadRecord(1, 2, area); }), c.code);
    }
    table.CloseAllFiles();
    EXPECT_EQ(ReadBytes("Node.cfg"), Pattern(20));
  }
}

// A write that stops part way is "Disk full" and leaves the file exactly as
// it was: the bytes it replaced put back, the length it had.
TEST_F(RecordFileTest, AShortWriteIsDiskFullAndLeavesTheFileAsItWas) {
  // The last field is how many of the 10 bytes get written before the write stops. In the second
  // case record 2 covers bytes 10 to 19 of a 15 byte file and 7 are written, up to byte 16: bytes
  // 10 to 14 must be put back and the length cut to 15. In the fourth, record 3 starts at byte 20
  // of a 5 byte file, so gap and record both have to go.
  const struct {
    const char* name;
    std::size_t file_size;
    std::int32_t record;
    std::int64_t written;
  } cases[] = {
      {"inside the file", 30, 2, 4},
      {"growing the file", 15, 2, 7},
      {"growing the file, short inside its old part", 15, 2, 3},
      {"beyond the end, after a gap", 5, 3, 6},
      {"into an empty file", 0, 1, 9},
      {"nothing written", 30, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round has its own directory, file system and table, so a limit or file left by one case
    // cannot affect the next.
    test::ScratchDirectory scratch;
    test::FailingFileSystem failing;
    RecordFiles table{failing};
    Bytes original = Pattern(c.file_size);
    std::reverse(original.begin(), original.end());
    WriteBytes("Node.cfg", original);
    table.OpenRecordFile(1, "Node.cfg", 10);
    failing.short_write = c.written;
    EXPECT_EQ(FatalCodeOf([&] { table.WriteRecord(1, c.record, Bytes(10, 'z')); }),
              ErrorCode::kDiskFull);
    EXPECT_EQ(ReadBytes("Node.cfg"), original);
    table.CloseAllFiles();
  }
}

TEST_F(RecordFileTest, ADiskWithoutRoomForTheRecordIsFullBeforeAnyByteIsWritten) {
  for (const int error : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(error);
    test::ScratchDirectory scratch;
    test::FailingFileSystem failing;
    RecordFiles table{failing};
    WriteBytes("DA.CFG", Pattern(100));
    table.OpenRecordFile(1, "DA.CFG", 131);
    // The failure is set after the open and hits the reservation of space. The record would
    // lengthen the file from 100 to 131 bytes, and the count of writes below shows that it was
    // refused before that began.
    failing.reserve_error = error;
    EXPECT_EQ(FatalCodeOf([&] { table.WriteRecord(1, 1, Bytes(131, 'z')); }), ErrorCode::kDiskFull);
    EXPECT_EQ(failing.writes, 0);
    EXPECT_EQ(ReadBytes("DA.CFG"), Pattern(100));
    table.CloseAllFiles();
  }
}

TEST_F(RecordFileTest, TheRecordsRangeIsReservedBeforeItIsWritten) {
  files.OpenRecordFile(1, "Node.cfg", 294);
  files.WriteRecord(1, 3, Pattern(294));
  EXPECT_EQ(fs.reserves, 1);
  EXPECT_EQ(fs.writes, 1);
  // Cutting the file back belongs to the failure path; a write that succeeds must not do it.
  EXPECT_EQ(fs.truncates, 0);
  // A file system that cannot reserve space still gets the write.
  fs.reserve_error = EOPNOTSUPP;
  // Unlike ENOSPC or EDQUOT, this answer says nothing about free space, so it must not be taken
  // for a full disk.
  files.WriteRecord(1, 1, Pattern(294));
  Bytes expected = Pattern(294);
  // The expected file is record 1, a gap of 294 zero bytes up to 588 where record 2 would be, and
  // then record 3 from before.
  expected.resize(588, 0);
  const Bytes record = Pattern(294);
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(ReadBytes("Node.cfg"), expected);
}

TEST_F(RecordFileTest, AFailedWriteBeyondTheEndLeavesTheOldLength) {
  WriteBytes("Node.cfg", Pattern(7));
  files.OpenRecordFile(1, "Node.cfg", 10);
  fs.write_error = EIO;
  // Record 4 starts at byte 30 of a 7 byte file. Whatever was done to make room for it must be
  // undone when the write fails, or a tail of zeros would remain.
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 4, Bytes(10, 'z')); }),
            ErrorCode::kDeviceIoError);
  EXPECT_EQ(ReadBytes("Node.cfg"), Pattern(7));
}

TEST_F(RecordFileTest, LengthFailures) {
  files.OpenRecordFile(1, "DA.CFG", 131);
  // EBADF is read by operation: asking for the length gives kBadRecordNumber, where a write would
  // give kPathFileAccessError.
  fs.status_error = EBADF;
  EXPECT_EQ(FatalCodeOf([&] { files.FileLength(1); }), ErrorCode::kBadRecordNumber);
}

TEST_F(RecordFileTest, ALengthALongCannotHoldOverflows) {
  WriteBytes("big", {});
  // 2 to the power 31 is 2147483648, one more than a signed 32-bit length can hold.
  std::filesystem::resize_file("big", std::uintmax_t{1} << 31);  // a hole, no disk space
  files.OpenRecordFile(1, "big", 131);
  EXPECT_EQ(FatalCodeOf([&] { files.FileLength(1); }), ErrorCode::kOverflow);
  // The file is resized by name while it stays open, and the next call must see it: the length
  // comes from the system and is not remembered from the open.
  std::filesystem::resize_file("big", (std::uintmax_t{1} << 31) - 1);
  EXPECT_EQ(files.FileLength(1), 2147483647);
}

TEST_F(RecordFileTest, ClosingFlushesWrittenFilesToDisk) {
  files.OpenRecordFile(1, "DA.CFG", 131);
  files.CloseFile(1);
  EXPECT_EQ(fs.syncs, 0);  // a file just created, empty: nothing to keep
  EXPECT_EQ(fs.directory_syncs, 0);

  WriteBytes("Node.cfg", Pattern(294));
  files.OpenRecordFile(1, "Node.cfg", 294);
  Bytes area(294);
  files.ReadRecord(1, 1, area);
  files.CloseAllFiles();
  EXPECT_EQ(fs.syncs, 0);  // nothing written: nothing to flush

  // Node.cfg existed before this table opened it, but DA.CFG was created by it earlier, and the
  // flush of that new name is still owed.
  files.OpenRecordFile(2, "Node.cfg", 294);
  files.OpenRecordFile(1, "DA.CFG", 131);
  // This writes to Node.cfg, yet it is what flushes the directory, because the debt belongs to the
  // directory and not to the file being written.
  files.WriteRecord(2, 1, area);
  EXPECT_EQ(fs.directory_syncs, 1);  // DA.CFG's new name, with the first write there
  files.WriteRecord(1, 1, Bytes(131, 1));
  EXPECT_EQ(fs.data_syncs, 2);  // each record as it is written
  files.CloseAllFiles();
  EXPECT_EQ(fs.syncs, 0);  // and nothing is left for the close
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(files.IsOpen(2));
}

TEST_F(RecordFileTest, AFailingCloseStillClosesEveryFile) {
  const struct {
    bool sync;
    int error;
    ErrorCode code;
  } cases[] = {
      {true, EIO, ErrorCode::kDeviceIoError},
      {true, ENOSPC, ErrorCode::kDiskFull},
      {false, EIO, ErrorCode::kDeviceIoError},
      {false, EDQUOT, ErrorCode::kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    test::FailingFileSystem failing;
    RecordFiles table(failing);
    // With a flush after each write, the sync error would be met by WriteRecord. Putting it off
    // moves the failure to the close, which is what is tested here.
    table.SyncEachWrite(false);  // flushed at the close
    table.OpenRecordFile(1, "DA.CFG", 1);
    table.OpenRecordFile(2, "Node.cfg", 1);
    table.WriteRecord(1, 1, BytesOf("a"));
    table.WriteRecord(2, 1, BytesOf("b"));
    (c.sync ? failing.sync_error : failing.close_error) = c.error;
    // The error must not end the loop over the open files. Both are closed and both numbers freed
    // before the code is reported.
    EXPECT_EQ(FatalCodeOf([&] { table.CloseAllFiles(); }), c.code);
    EXPECT_EQ(failing.closes, 2);
    EXPECT_FALSE(table.IsOpen(1));
    EXPECT_FALSE(table.IsOpen(2));
  }
  files.OpenRecordFile(1, "DA.CFG", 1);
  files.WriteRecord(1, 1, BytesOf("a"));
  fs.close_error = EIO;
  // Closing a single file follows the same rule: the error is reported, but the number is free
  // afterwards.
  EXPECT_EQ(FatalCodeOf([&] { files.CloseFile(1); }), ErrorCode::kDeviceIoError);
  EXPECT_FALSE(files.IsOpen(1));
}

// An open file closes once, through the file system that opened it,
// whether it is let go or closed sooner; an early Close says how the close
// went, and the file then refuses every call.
TEST(OpenFile, ClosesOnceThroughItsFileSystem) {
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  {
    Opened first = fs.Open("a", O_RDWR | O_CREAT, 0666);
    ASSERT_TRUE(first.is_open());
    // Handing over the pointer moves ownership without closing anything, hence the count of 0.
    std::unique_ptr<File> second = std::move(first.file);
    EXPECT_EQ(fs.closes, 0);
    // Assigning a new file destroys the one held before, and that closes "a" at once instead of at
    // the end of the block.
    second = fs.Open("b", O_RDWR | O_CREAT, 0666).file;
    EXPECT_EQ(fs.closes, 1) << "the file it held is closed";
  }
  EXPECT_EQ(fs.closes, 2);
  const Opened missing = fs.Open("c", O_RDONLY, 0);
  EXPECT_FALSE(missing.is_open());
  // Errors come back as negated errno values, here and from the calls on File.
  EXPECT_EQ(missing.error, -ENOENT);
  const Opened third = fs.Open("a", O_RDONLY, 0);
  fs.close_error = EIO;
  // A close that reports an error still counts as the close. It must not be repeated, since the
  // descriptor's number may by then belong to another file.
  EXPECT_EQ(third.file->Close(), -EIO);
  fs.close_error = 0;
  EXPECT_EQ(third.file->Close(), 0) << "closed already";
  std::uint8_t byte = 0;
  EXPECT_EQ(third.file->ReadAt(&byte, 1, 0), -EBADF);
  // The three closes are "a", "b" and the reopened "a". The second Close and the refused read
  // added none.
  EXPECT_EQ(fs.closes, 3);
}

// The status tells the kind of file, its permission bits, its owner and its
// times, as stat(2) does.
TEST(OpenFile, TellsItsStatus) {
  test::ScratchDirectory dir;
  PosixFileSystem fs;
  WriteBytes("a", Bytes{1, 2, 3});
  // The mode is set explicitly so that the result does not depend on the umask of the test run.
  ASSERT_EQ(::chmod("a", 0640), 0);
  // utimensat takes the access time first and the modification time second. The two differ in
  // seconds and nanoseconds, so a status that mixed them up or dropped the fraction would show.
  const timespec times[2] = {{1000000000, 5}, {978307200, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "a", times, 0), 0);
  struct stat st {};
  ASSERT_EQ(::stat("a", &st), 0);
  FileStatus status;
  // The temporary that owns the file lives until the whole expression ends, so the file is still
  // open while Status runs.
  ASSERT_EQ(fs.Open("a", O_RDONLY, 0).file->Status(status), 0);
  EXPECT_EQ(status.size, 3);
  EXPECT_EQ(status.type, FileType::kRegular);
  EXPECT_EQ(status.mode, 0640U);
  EXPECT_EQ(status.owner, st.st_uid);
  EXPECT_EQ(status.group, st.st_gid);
  EXPECT_EQ(status.modified, (FileTime{978307200, 123456789}));
  // The change time cannot be set by a program, so the expected value is taken from stat.
  EXPECT_EQ(status.changed, (FileTime{st.st_ctim.tv_sec, st.st_ctim.tv_nsec}));
  ASSERT_EQ(fs.Open(".", O_RDONLY, 0).file->Status(status), 0);
  EXPECT_EQ(status.type, FileType::kDirectory);
  // A character device is neither a regular file nor a directory and falls under kOther.
  ASSERT_EQ(fs.Open("/dev/null", O_RDONLY, 0).file->Status(status), 0);
  EXPECT_EQ(status.type, FileType::kOther);
}

TEST(FileErrorCode, MapsTheSystemsErrors) {
  using enum FileOperation;
  // The pairs that share an errno are the ones to watch. EFBIG is kDiskFull for a write but
  // kBadRecordNumber for a read, and EINVAL is kBadRecordNumber for a read but
  // kPathFileAccessError for an open. A mapping by errno alone would not pass.
  const struct {
    FileOperation operation;
    int error;
    ErrorCode code;
  } cases[] = {
      {kCreate, ENOENT, ErrorCode::kPathNotFound},
      {kOpen, ENOTDIR, ErrorCode::kPathNotFound},
      {kOpen, EROFS, ErrorCode::kPermissionDenied},
      {kWrite, EROFS, ErrorCode::kPermissionDenied},
      {kOpen, EAGAIN, ErrorCode::kPermissionDenied},
      {kOpen, EPERM, ErrorCode::kPermissionDenied},
      {kOpen, EBUSY, ErrorCode::kPermissionDenied},
      {kOpen, EACCES, ErrorCode::kPathFileAccessError},
      {kOpen, EISDIR, ErrorCode::kPathFileAccessError},
      {kWrite, EBADF, ErrorCode::kPathFileAccessError},
      {kRead, EACCES, ErrorCode::kPathFileAccessError},
      {kWrite, ENOSPC, ErrorCode::kDiskFull},
      {kSync, EDQUOT, ErrorCode::kDiskFull},
      {kCreate, ENOSPC, ErrorCode::kTooManyFiles},
      {kCreate, EDQUOT, ErrorCode::kTooManyFiles},
      {kOpen, EMFILE, ErrorCode::kTooManyFiles},
      {kOpen, ENFILE, ErrorCode::kTooManyFiles},
      {kRead, EIO, ErrorCode::kDeviceIoError},
      {kClose, EIO, ErrorCode::kDeviceIoError},
      {kOpen, ENOMEDIUM, ErrorCode::kDiskNotReady},
      {kOpen, ENXIO, ErrorCode::kDiskNotReady},
      {kRead, EMEDIUMTYPE, ErrorCode::kDiskMediaError},
      {kRead, EINVAL, ErrorCode::kBadRecordNumber},
      {kWrite, EOVERFLOW, ErrorCode::kBadRecordNumber},
      {kWrite, EFBIG, ErrorCode::kDiskFull},
      {kRead, EFBIG, ErrorCode::kBadRecordNumber},
      {kLength, EBADF, ErrorCode::kBadRecordNumber},
      {kOpen, EINVAL, ErrorCode::kPathFileAccessError},
      {kOpen, ENAMETOOLONG, ErrorCode::kBadFileNameOrNumber},
      {kRead, ENOENT, ErrorCode::kPathFileAccessError},
      {kOpen, ENOMEM, ErrorCode::kPathFileAccessError},
  };
  // The function takes a positive errno, whereas File and Opened give it negated, so a caller has
  // to turn the sign.
  for (const auto& c : cases) {
    EXPECT_EQ(FileErrorCode(c.operation, c.error), c.code)
        << "operation " << static_cast<int>(c.operation) << " errno " << c.error;
  }
}

TEST(FixedText, LoadKeepsEveryByteAndStoreCutsOrFills) {
  // The bytes include a NUL, a blank and 0xFF. The expected text needs its length, 4, spelled out,
  // or it would end at the NUL.
  const Bytes area = {'a', 0, ' ', 0xFF};
  EXPECT_EQ(LoadFixedText(area), Text("a\0 \xFF", 4));
  const struct {
    Text in;
    std::size_t width;
    Text out;
  } cases[] = {
      {"YES", 3, "YES"},
      {"NO", 3, "NO "},
      {"", 3, "   "},
      {Text(45, 'q'), 40, Text(40, 'q')},
      {Text("a\0b", 3), 4, Text("a\0b ", 4)},
  };
  for (const auto& c : cases) {
    // The fill of 0xEE would show in any byte left unwritten: "NO" in a width of 3 must come out
    // with a blank, and 45 letters in a width of 40 must lose 5.
    Bytes out(c.width, 0xEE);
    StoreFixedText(c.in, out);
    EXPECT_EQ(Text(out.begin(), out.end()), c.out) << c.in;
  }
}

TEST(CountedText, ReadTakesTheLengthWordsBytes) {
  // Builds a field as it is stored: a length of two bytes, low byte first, followed by the text
  // area.
  const auto field = [](std::uint8_t low, std::uint8_t high, const Text& area) {
    Bytes f(2 + area.size());
    f[0] = low;
    f[1] = high;
    std::copy(area.begin(), area.end(), f.begin() + 2);
    return f;
  };
  // Four letters and 36 blanks make an area of 40 bytes, so the whole field is 42 bytes long.
  const Text four = "abcd" + Text(36, ' ');
  // The length word decides, not the content. A length of 5 keeps one of the blanks, and a NUL
  // inside the length is kept. A length of 50 is more than the area has and gives all 40 bytes, as
  // 0x28, exactly 40, does.
  const struct {
    Bytes field;
    Text out;
  } cases[] = {
      {field(5, 0, four), "abcd "},
      {field(0, 0, four), ""},
      {field(50, 0, four), four},
      {field(0x28, 0, four), four},
      {field(0, 0, Text(40, '\0')), ""},
      {field(2, 0, Text("\0x", 2) + Text(38, ' ')), Text("\0x", 2)},
  };
  // The listing's reading (CountedText) agrees with the program's wherever
  // the program can read the field, and shows all of it where it cannot.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadCountedText(c.field), c.out);
    EXPECT_EQ(CountedText(c.field), c.out);
  }
  // The length is a signed 16-bit number: 0xFFFF is -1 and 0x80FF is -32513. The program's reading
  // ends with an error on both, the listing's shows the whole area.
  for (const std::uint8_t high : {0xFF, 0x80}) {
    const Bytes negative = field(0xFF, high, four);
    EXPECT_EQ(FatalCodeOf([&] { ReadCountedText(negative); }), ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(CountedText(negative), four);
  }
}

TEST(CountedText, WriteStoresLittleEndianLengthAndBlankFilledText) {
  Bytes f(5, 0xEE);
  // The length is passed apart from the text. The two stored length bytes are 2 and 0, and the
  // last byte of the 3 byte area is blanked.
  WriteCountedText(f, "NO", 2);
  EXPECT_EQ(f, (Bytes{2, 0, 'N', 'O', ' '}));
  Bytes wide(42, 0xEE);
  // The length is stored as given, though 0x1234 is far more than the one letter or the 40 byte
  // area: it is neither derived from the text nor cut to fit. The high byte goes second.
  WriteCountedText(wide, "x", 0x1234);
  EXPECT_EQ(wide[0], 0x34);
  EXPECT_EQ(wide[1], 0x12);
  EXPECT_EQ(Text(wide.begin() + 2, wide.end()), "x" + Text(39, ' '));
}

// The flush of every record written.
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

  // The same table opens the file again. It exists now and its name was flushed with the first
  // write, so no new directory flush is owed.
  files.OpenRecordFile(1, "Node.cfg", 294);
  EXPECT_EQ(fs.directory_syncs, 1) << "an existing file's name is on the disk already";
  fs.sync_error = EIO;
  EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(1, 1, Bytes(294, 'c')); }),
            ErrorCode::kDeviceIoError);
  // The error is lifted before the close, so that closing after the failed flush can succeed.
  fs.sync_error = 0;
  files.CloseAllFiles();

  // Two files created together, never written: nothing is flushed at their
  // close; their directory is, once, with the first write there.
  {
    RecordFiles created{fs};
    // The counters of fs run on from the part above, so this block compares against the values it
    // starts with.
    const int directory_syncs = fs.directory_syncs;
    const int closing_syncs = fs.syncs;
    created.OpenRecordFile(1, "DA.CFG", 131);
    created.OpenRecordFile(2, "other.cfg", 131);
    created.CloseAllFiles();
    EXPECT_EQ(fs.syncs, closing_syncs) << "an empty new file has nothing to keep";
    EXPECT_EQ(fs.directory_syncs, directory_syncs);
    // The file exists by now, so this open creates nothing. The table must still know, across the
    // close, that the directory has names it has not flushed.
    created.OpenRecordFile(1, "DA.CFG", 131);
    created.WriteRecord(1, 1, Bytes(131, 'f'));
    EXPECT_EQ(fs.directory_syncs, directory_syncs + 1) << "the new names with the first write";
    created.OpenRecordFile(2, "other.cfg", 131);
    // The flush for DA.CFG covered the whole directory and with it the name other.cfg, so this
    // first write to the second file owes none.
    created.WriteRecord(2, 1, Bytes(131, 'g'));
    EXPECT_EQ(fs.directory_syncs, directory_syncs + 1) << "once";
    created.CloseAllFiles();
  }

  // A writer that flushes once, at the close.
  RecordFiles batch{fs};
  batch.SyncEachWrite(false);
  batch.OpenRecordFile(1, "Node.cfg", 294);
  const int data_syncs = fs.data_syncs;
  const int syncs = fs.syncs;
  // Two records are written without a flush, and the close then makes up for both with a single
  // one.
  batch.WriteRecord(1, 1, Bytes(294, 'd'));
  batch.WriteRecord(1, 2, Bytes(294, 'e'));
  EXPECT_EQ(fs.data_syncs, data_syncs);
  batch.CloseAllFiles();
  EXPECT_EQ(fs.syncs, syncs + 1);
}

// The file numbers the programs give the two files.
constexpr int kSiteNumber = 1;
constexpr int kNodeNumber = 2;

// A file system that cannot flush a directory (a network or shared-folder
// mount answers EINVAL, ENOTSUP or ENOSYS; EBADF; a directory the program
// may not read, EACCES) does not stop a write: the new file's first record,
// the backup's rename and the close go on. Any other failure ends the
// write, and a backup's names the backup, with its own message.
TEST(RecordSyncTest, ADirectoryThatCannotBeFlushedStopsNoWrite) {
  // These answers mean that the directory cannot be flushed at all, not that the data was lost, so
  // the calls below must all succeed.
  for (const int error : {EINVAL, ENOTSUP, EOPNOTSUPP, ENOSYS, EBADF, EACCES}) {
    SCOPED_TRACE(error);
    test::ScratchDirectory dir;
    test::FailingFileSystem fs;
    fs.directory_sync_error = error;
    WriteBytes("DA.CFG", Bytes(131, 'o'));
    RecordFiles files{fs};
    files.KeepBackups();
    files.OpenRecordFile(kNodeNumber, "Node.cfg", 294);  // created: its directory is flushed
    files.WriteRecord(kNodeNumber, 1, Bytes(294, 'a'));
    files.OpenRecordFile(kSiteNumber, "DA.CFG", 131);  // kept first: NAME.bak renamed in
    files.WriteRecord(kSiteNumber, 1, Bytes(131, 'n'));
    files.CloseAllFiles();
    // Two attempts at least: one for the newly created Node.cfg and one for the renamed backup.
    // This shows that the flush was tried and its error passed over, not that it was left out.
    EXPECT_GE(fs.directory_syncs, 2);
    EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'a'));
    EXPECT_EQ(ReadBytes("DA.CFG"), Bytes(131, 'n'));
    // The backup holds the bytes from before the write, so it must have been taken before the
    // record was replaced.
    EXPECT_EQ(ReadBytes("DA.CFG.bak"), Bytes(131, 'o'));
  }
  struct Case {
    int error;
    ErrorCode code;
  };
  for (const Case c : {Case{EIO, ErrorCode::kDeviceIoError}, Case{ENOSPC, ErrorCode::kDiskFull},
                       Case{EROFS, ErrorCode::kPermissionDenied}}) {
    SCOPED_TRACE(c.error);
    test::ScratchDirectory dir;
    test::FailingFileSystem fs;
    fs.directory_sync_error = c.error;
    WriteBytes("DA.CFG", Bytes(131, 'o'));
    RecordFiles files{fs};
    files.KeepBackups();
    files.OpenRecordFile(kSiteNumber, "DA.CFG", 131);
    // The backup comes first, so its failure stops the write before DA.CFG is touched; the old
    // bytes are checked below.
    EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(kSiteNumber, 1, Bytes(131, 'n')); }), c.code);
    EXPECT_EQ(files.failed_file(), "DA.CFG.bak") << "the backup is what failed";
    EXPECT_EQ(ReadBytes("DA.CFG"), Bytes(131, 'o'));
    files.OpenRecordFile(kNodeNumber, "Node.cfg", 294);
    EXPECT_EQ(FatalCodeOf([&] { files.WriteRecord(kNodeNumber, 1, Bytes(294, 'a')); }), c.code);
    // An empty name says that the failure concerns the file being written and not its backup, so a
    // message can name the right one.
    EXPECT_EQ(files.failed_file(), "") << "the new file itself";
    fs.directory_sync_error = 0;
  }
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
  // Records 1 to 255 of 294 bytes need 74970 bytes in all, and the file has 294. The whole range
  // is asked for at once, so the lack of space shows before the first record.
  EXPECT_EQ(FatalCodeOf([&] { full.PrepareWrite(1, 1, 255); }), ErrorCode::kDiskFull);
  fs.reserve_error = 0;
  EXPECT_EQ(full.FileLength(1), 294) << "the length is kept";
  full.PrepareWrite(1, 1, 255);
  EXPECT_EQ(full.FileLength(1), 294) << "space is reserved, the length is kept";
  // The file-size limit (ulimit -f) would stop the writes part way.
  fs.file_size_limit = 294 * 100;
  // The limit is 29400 bytes. Record 255 would end at 74970 and is refused; record 100 ends
  // exactly at the limit and passes in the next call.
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
  // With the refusals lifted, the error below must come from the table knowing that the file is
  // open for reading only.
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
  // The second argument is a length in bytes, not a record number: 294 keeps the first record and
  // drops the other 606 bytes. The backup must hold all 900, so it has to be made before the cut.
  files.CutFile(1, 294);
  files.CloseAllFiles();
  EXPECT_EQ(ReadBytes("Node.cfg.bak"), Pattern(900));
  Bytes first = Pattern(900);
  first.resize(294);
  EXPECT_EQ(ReadBytes("Node.cfg"), first);
}

}  // namespace
}  // namespace dacfg
