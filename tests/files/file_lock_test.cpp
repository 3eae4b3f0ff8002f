// The advisory locks of the record files: held shared while the program
// runs, taken exclusively by a writer, never in the way of a reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "files/record_file.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// Another program's descriptor of a file.
class OtherProgram {
 public:
  explicit OtherProgram(const char* name) : fd_(::open(name, O_RDONLY | O_CLOEXEC)) {}
  ~OtherProgram() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Flock(int operation) const { return ::flock(fd_, operation | LOCK_NB) == 0; }
  // A POSIX read lock over the whole file, as a door might take.
  bool ReadLock() const {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }

 private:
  int fd_;
};

class FileLockTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
};

TEST_F(FileLockTest, HeldLocksOutlastTheFileAndStopOnlyAWriter) {
  RecordFiles program{fs};
  program.HoldSharedLocks();
  program.OpenRecordFile(1, "DA.CFG", 131);  // created, as at start-up
  program.CloseAllFiles();

  RecordFiles writer{fs};
  writer.OpenRecordFile(1, "DA.CFG", 131);
  EXPECT_FALSE(writer.LockExclusive(1)) << "the program still holds the closed file";
  writer.CloseFile(1);

  // A door that reads or read-locks the file is never stopped.
  OtherProgram door("DA.CFG");
  EXPECT_TRUE(door.Flock(LOCK_SH));
  EXPECT_TRUE(door.ReadLock());
  EXPECT_FALSE(door.Flock(LOCK_EX));
  EXPECT_EQ(ReadBytes("DA.CFG"), Bytes{});

  // Opening the file again keeps one lock; the end of the program ends it.
  program.OpenRecordFile(1, "DA.CFG", 131);
  program.CloseFile(1);
}

TEST_F(FileLockTest, AnExistingFileIsHeldWithoutOpeningItAndAMissingOneIsNotCreated) {
  WriteBytes("node.CFG", Bytes{1, 2, 3});
  {
    RecordFiles program{fs};
    program.HoldSharedLocks();
    program.HoldExistingFile("Node.cfg");  // found by its case-blind name
    program.HoldExistingFile("DA.CFG");    // missing: nothing happens
    EXPECT_FALSE(program.IsOpen(1));
    EXPECT_FALSE(std::filesystem::exists("DA.CFG"));
    {
      OtherProgram other("node.CFG");
      EXPECT_FALSE(other.Flock(LOCK_EX));
      EXPECT_TRUE(other.Flock(LOCK_SH)) << "a reader is never stopped";
    }
    // Opening it as a record file later keeps the one lock.
    program.OpenRecordFile(1, "Node.cfg", 294);
    program.CloseAllFiles();
    EXPECT_FALSE(OtherProgram("node.CFG").Flock(LOCK_EX));
  }
  EXPECT_TRUE(OtherProgram("node.CFG").Flock(LOCK_EX)) << "released at the end";
  EXPECT_EQ(ReadBytes("node.CFG"), (Bytes{1, 2, 3}));

  RecordFiles not_holding{fs};
  not_holding.HoldExistingFile("node.CFG");
  EXPECT_TRUE(OtherProgram("node.CFG").Flock(LOCK_EX)) << "only after HoldSharedLocks";
}

TEST_F(FileLockTest, TheLockEndsWithTheProgram) {
  WriteBytes("Node.cfg", Bytes(294, 0));
  {
    RecordFiles program{fs};
    program.HoldSharedLocks();
    program.OpenRecordFile(1, "Node.cfg", 294);
    OtherProgram other("Node.cfg");
    EXPECT_FALSE(other.Flock(LOCK_EX));
  }
  OtherProgram other("Node.cfg");
  EXPECT_TRUE(other.Flock(LOCK_EX));
}

TEST_F(FileLockTest, WithoutHoldingNothingIsLockedAndAWriterLocksOnce) {
  RecordFiles program{fs};
  program.OpenRecordFile(1, "DA.CFG", 131);
  program.CloseFile(1);
  RecordFiles writer{fs};
  writer.OpenRecordFile(1, "DA.CFG", 131);
  EXPECT_TRUE(writer.LockExclusive(1));
  OtherProgram door("DA.CFG");
  EXPECT_FALSE(door.Flock(LOCK_SH)) << "a door that locks waits for the write";
  writer.CloseFile(1);
  EXPECT_TRUE(door.Flock(LOCK_SH));
}

TEST_F(FileLockTest, AHeldLockWaitsBrieflyForAWriterThenGoesOnWithout) {
  WriteBytes("DA.CFG", Bytes(131, ' '));
  OtherProgram writer("DA.CFG");
  ASSERT_TRUE(writer.Flock(LOCK_EX));
  RecordFiles program{fs};
  program.HoldSharedLocks();
  program.OpenRecordFile(1, "DA.CFG", 131);  // not an error: the file is used unlocked
  EXPECT_EQ(program.FileLength(1), 131);
  program.CloseFile(1);
}

TEST_F(FileLockTest, OpenExistingCreatesNothingAndFindsAnyCase) {
  RecordFiles files{fs};
  EXPECT_FALSE(files.OpenExistingRecordFile(1, "DA.CFG", 131));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(fs.ListCurrentDirectory().empty());
  EXPECT_EQ(files.FindFile("DA.CFG"), "");

  WriteBytes("da.cfg", Bytes(5, 'x'));
  EXPECT_EQ(files.FindFile("DA.CFG"), "da.cfg");
  ASSERT_TRUE(files.OpenExistingRecordFile(1, "DA.CFG", 131));
  EXPECT_EQ(files.FileLength(1), 5);
  files.CloseFile(1);
  EXPECT_EQ(fs.ListCurrentDirectory(), std::vector<std::string>{"da.cfg"});
}

}  // namespace
}  // namespace dacfg
