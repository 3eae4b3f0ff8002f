// SPDX-License-Identifier: MIT
// The advisory locks of the record files: taken both as flock and as POSIX
// open-file-description locks, held shared while the program runs, taken
// exclusively by a writer, waited for as the lock wait says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "files/record_file.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::FatalCodeOf;
using test::ReadBytes;
using test::WriteBytes;

// Another program's descriptor of a file, locking it one way or another.
class OtherProgram {
 public:
  explicit OtherProgram(const char* name, int flags = O_RDWR)
      : fd_(::open(name, flags | O_CLOEXEC)) {}
  ~OtherProgram() {
    if (fd_ >= 0) ::close(fd_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  bool Flock(int operation) const { return ::flock(fd_, operation | LOCK_NB) == 0; }
  // An open-file-description lock over the whole file.
  bool OfdLock(short type) { return Fcntl(F_OFD_SETLK, type); }
  // A traditional fcntl/lockf lock, which belongs to the process.
  bool ProcessLock(short type) { return Fcntl(F_SETLK, type); }
  void Close() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  bool Fcntl(int command, short type) const {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd_, command, &lock) == 0;
  }
  int fd_;
};

// A virtual clock: a sleep only moves the clock, and a test can act at each
// sleep.
class VirtualClock : public WaitClock {
 public:
  std::int64_t now = 0;
  int sleeps = 0;
  std::function<void()> on_sleep;
  std::int64_t NowMs() override { return now; }
  void SleepMs(int ms) override {
    now += ms;
    ++sleeps;
    if (on_sleep) on_sleep();
  }
};

// A lock wait that counts and gives up after `patience` calls.
class CountingWait : public LockWait {
 public:
  explicit CountingWait(int patience, std::function<void()> each = {})
      : patience_(patience), each_(std::move(each)) {}
  bool KeepWaiting(const std::string& file, const LockConflict& conflict) override {
    files.push_back(file);
    last = conflict;
    if (each_) each_();
    return static_cast<int>(files.size()) < patience_ + 1;
  }
  void Taken(const std::string& /*file*/) override { ++taken; }
  std::vector<std::string> files;
  LockConflict last;
  int taken = 0;

 private:
  int patience_;
  std::function<void()> each_;
};

class FileLockTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  VirtualClock clock;
};

TEST_F(FileLockTest, HeldLocksStopAWriterOfEitherKindAndNoReader) {
  RecordFiles program{fs, clock};
  program.HoldSharedLocks();
  program.OpenRecordFile(1, "DA.CFG", 131);  // created, as at start-up
  program.CloseAllFiles();

  // Held after the file is closed; seen by every way of locking it.
  OtherProgram writer("DA.CFG");
  EXPECT_FALSE(writer.Flock(LOCK_EX));
  EXPECT_FALSE(writer.OfdLock(F_WRLCK));
  EXPECT_FALSE(writer.ProcessLock(F_WRLCK));

  // A door that reads or read-locks the file, any way, is never stopped.
  OtherProgram door("DA.CFG", O_RDONLY);
  EXPECT_TRUE(door.Flock(LOCK_SH));
  EXPECT_TRUE(door.OfdLock(F_RDLCK));
  EXPECT_TRUE(door.ProcessLock(F_RDLCK));
  EXPECT_EQ(ReadBytes("DA.CFG"), Bytes{});

  // Opening the file again keeps one lock; the end of the program ends it.
  program.OpenRecordFile(1, "DA.CFG", 131);
  program.CloseFile(1);
}

TEST_F(FileLockTest, AnExistingFileIsHeldWithoutOpeningItAndAMissingOneIsNotCreated) {
  WriteBytes("node.CFG", Bytes{1, 2, 3});
  {
    RecordFiles program{fs, clock};
    program.HoldSharedLocks();
    program.HoldExistingFile("Node.cfg");  // found by its case-blind name
    program.HoldExistingFile("DA.CFG");    // missing: nothing happens
    EXPECT_FALSE(program.IsOpen(1));
    EXPECT_FALSE(std::filesystem::exists("DA.CFG"));
    {
      OtherProgram other("node.CFG");
      EXPECT_FALSE(other.Flock(LOCK_EX));
      EXPECT_FALSE(other.OfdLock(F_WRLCK));
      EXPECT_TRUE(other.Flock(LOCK_SH)) << "a reader is never stopped";
    }
    program.OpenRecordFile(1, "Node.cfg", 294);
    program.CloseAllFiles();
    EXPECT_FALSE(OtherProgram("node.CFG").Flock(LOCK_EX));
  }
  EXPECT_TRUE(OtherProgram("node.CFG").Flock(LOCK_EX)) << "released at the end";
  EXPECT_TRUE(OtherProgram("node.CFG").OfdLock(F_WRLCK)) << "released at the end";
  EXPECT_EQ(ReadBytes("node.CFG"), (Bytes{1, 2, 3}));

  RecordFiles not_holding{fs, clock};
  not_holding.HoldExistingFile("node.CFG");
  EXPECT_TRUE(OtherProgram("node.CFG").Flock(LOCK_EX)) << "only after HoldSharedLocks";
}

// A writer's exclusive lock, taken either way by another program, keeps the
// program waiting; it never goes on without its lock.
TEST_F(FileLockTest, TheProgramWaitsForAWriterAndGoesOnOnlyWithItsLock) {
  for (const bool by_flock : {true, false}) {
    SCOPED_TRACE(by_flock ? "flock" : "OFD lock");
    WriteBytes("DA.CFG", Bytes(131, ' '));
    auto writer = std::make_unique<OtherProgram>("DA.CFG");
    ASSERT_TRUE(by_flock ? writer->Flock(LOCK_EX) : writer->OfdLock(F_WRLCK));
    // The writer finishes while the program waits for the third time.
    int calls = 0;
    CountingWait wait(100, [&] {
      if (++calls == 3) writer.reset();
    });
    RecordFiles program{fs, clock};
    program.SetLockWait(wait);
    program.HoldSharedLocks();
    program.OpenRecordFile(1, "DA.CFG", 131);
    EXPECT_EQ(wait.files, (std::vector<std::string>(3, "DA.CFG")));
    EXPECT_EQ(wait.last.kind, LockKind::kExclusive);
    EXPECT_EQ(wait.taken, 1);
    EXPECT_FALSE(OtherProgram("DA.CFG").Flock(LOCK_EX)) << "held from now on";
    EXPECT_FALSE(OtherProgram("DA.CFG").OfdLock(F_WRLCK)) << "held from now on";
  }
}

TEST_F(FileLockTest, GivingUpTheWaitEndsWithPermissionDeniedAndHoldsNothing) {
  WriteBytes("Node.cfg", Bytes(294, 'x'));
  OtherProgram writer("Node.cfg");
  ASSERT_TRUE(writer.Flock(LOCK_EX));
  CountingWait wait(2);  // Escape at the third notice
  {
    RecordFiles program{fs, clock};
    program.SetLockWait(wait);
    program.HoldSharedLocks();
    EXPECT_EQ(FatalCodeOf([&] { program.HoldExistingFile("Node.cfg"); }),
              ErrorCode::kPermissionDenied);
    EXPECT_EQ(FatalCodeOf([&] { program.OpenRecordFile(1, "Node.cfg", 294); }),
              ErrorCode::kPermissionDenied);
    EXPECT_FALSE(program.IsOpen(1));
    writer.Close();
    EXPECT_TRUE(OtherProgram("Node.cfg").OfdLock(F_WRLCK)) << "no half-taken lock is left";
    EXPECT_TRUE(OtherProgram("Node.cfg").Flock(LOCK_EX)) << "no half-taken lock is left";
  }
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'x'));
}

// The descriptors this process has open.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// A signal or a lost terminal ends a wait by a throw: whatever the wait had
// open for the lock goes with it.
TEST_F(FileLockTest, AWaitEndedByAThrowLeavesNoDescriptorAndNoLock) {
  struct Ended {};
  WriteBytes("Node.cfg", Bytes(294, 'x'));
  OtherProgram writer("Node.cfg");
  ASSERT_TRUE(writer.Flock(LOCK_EX));
  CountingWait wait(5, [] { throw Ended{}; });
  const int before = OpenDescriptors();
  {
    RecordFiles program{fs, clock};
    program.SetLockWait(wait);
    program.HoldSharedLocks();
    EXPECT_THROW(program.HoldExistingFile("Node.cfg"), Ended);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_THROW(program.OpenRecordFile(1, "Node.cfg", 294), Ended);
    EXPECT_FALSE(program.IsOpen(1));
    EXPECT_EQ(OpenDescriptors(), before);
  }
  writer.Close();
  EXPECT_TRUE(OtherProgram("Node.cfg").Flock(LOCK_EX)) << "no lock is left";
  EXPECT_TRUE(OtherProgram("Node.cfg").OfdLock(F_WRLCK)) << "no lock is left";
}

// Where flock is a fcntl lock over the whole file (NFS, SMB), one lock is
// both ways: the program takes only the fcntl one, which every other
// program's lock meets, and never a second lock of its own that the first
// could stop.
TEST_F(FileLockTest, WhereFlockIsAFcntlLockOneLockIsTaken) {
  WriteBytes("Node.cfg", Bytes(294, 'x'));
  for (const Locking locking : {Locking::kOneLock, Locking::kMandatory}) {
    fs.locking = locking;
    fs.flocks = 0;
    RecordFiles tool{fs, clock};
    tool.OpenRecordFile(1, "Node.cfg", 294);
    EXPECT_FALSE(tool.LockFile(1, LockKind::kExclusive));
    EXPECT_EQ(fs.flocks, 0);
    EXPECT_FALSE(OtherProgram("Node.cfg").OfdLock(F_RDLCK));
    tool.CloseAllFiles();
    OtherProgram writer("Node.cfg");
    ASSERT_TRUE(writer.OfdLock(F_WRLCK));
    CountingWait wait(0);
    tool.SetLockWait(wait);
    tool.OpenRecordFile(1, "Node.cfg", 294);
    const auto conflict = tool.LockFile(1, LockKind::kShared);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->kind, LockKind::kExclusive);
    tool.CloseAllFiles();
  }
}

// A lock that can be had neither way (ENOLCK: a network file system whose
// lock service is gone) ends the operation: the program never works on a
// file without its lock. One way alone is enough.
TEST_F(FileLockTest, NeverUnlocked) {
  WriteBytes("Node.cfg", Bytes(294, 'x'));
  RecordFiles tool{fs, clock};
  tool.OpenRecordFile(1, "Node.cfg", 294);
  fs.flock_error = ENOLCK;
  fs.range_lock_error = ENOLCK;
  EXPECT_EQ(FatalCodeOf([&] { tool.LockFile(1, LockKind::kExclusive); }),
            ErrorCode::kPathFileAccessError);
  fs.locking = Locking::kOneLock;
  EXPECT_EQ(FatalCodeOf([&] { tool.LockFile(1, LockKind::kExclusive); }),
            ErrorCode::kPathFileAccessError);
  fs.locking = Locking::kLocal;
  EXPECT_TRUE(OtherProgram("Node.cfg").Flock(LOCK_EX)) << "nothing held";
  fs.range_lock_error = 0;
  EXPECT_FALSE(tool.LockFile(1, LockKind::kExclusive));
  EXPECT_FALSE(OtherProgram("Node.cfg").OfdLock(F_RDLCK)) << "held the one way that works";
}

// Where the server's locks are mandatory (SMB), a held shared lock would
// refuse the program's own writes: such a file is held by nothing and
// locked exclusively for each write, waited for as any lock.
TEST_F(FileLockTest, OnMandatoryLocksEachWriteIsLockedAndNothingHeld) {
  WriteBytes("Node.cfg", Bytes(294, 'x'));
  fs.locking = Locking::kMandatory;
  CountingWait wait(1);
  RecordFiles program{fs, clock};
  program.SetLockWait(wait);
  program.HoldSharedLocks();
  program.OpenRecordFile(1, "Node.cfg", 294);
  {
    OtherProgram tool("Node.cfg");
    EXPECT_TRUE(tool.OfdLock(F_WRLCK)) << "nothing held between writes";
    EXPECT_EQ(FatalCodeOf([&] { program.WriteRecord(1, 1, Bytes(294, 'n')); }),
              ErrorCode::kPermissionDenied);
    EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'x'));
  }
  const int locks = fs.range_locks;
  const int unlocks = fs.range_unlocks;
  program.WriteRecord(1, 1, Bytes(294, 'n'));
  EXPECT_EQ(fs.range_locks, locks + 1);
  EXPECT_EQ(fs.range_unlocks, unlocks + 1) << "let go after the write";
  EXPECT_TRUE(OtherProgram("Node.cfg").OfdLock(F_WRLCK));
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 'n'));
}

TEST_F(FileLockTest, AWriterWaitsForAnotherWriterAndTakesItsLockBothWays) {
  WriteBytes("DA.CFG", Bytes(131, ' '));
  auto other = std::make_unique<OtherProgram>("DA.CFG");
  ASSERT_TRUE(other->OfdLock(F_WRLCK));
  clock.on_sleep = [&] {
    if (clock.now == 3000) other.reset();  // the other writer is done after 3 s
  };
  RecordFiles writer{fs, clock};
  writer.OpenRecordFile(1, "DA.CFG", 131);
  EXPECT_EQ(writer.LockFile(1, LockKind::kExclusive), std::nullopt);
  EXPECT_EQ(clock.now, 3000);
  OtherProgram door("DA.CFG", O_RDONLY);
  EXPECT_FALSE(door.Flock(LOCK_SH)) << "a door that locks waits for the write";
  EXPECT_FALSE(door.ProcessLock(F_RDLCK)) << "a door that locks waits for the write";
  writer.CloseFile(1);
  EXPECT_TRUE(door.Flock(LOCK_SH));
  EXPECT_TRUE(door.ProcessLock(F_RDLCK));
}

// How long a writer waits, and what it can say of the lock in the way.
TEST_F(FileLockTest, AWriterGivesUpAfterItsPatienceAndSaysWhatItKnows) {
  struct Case {
    const char* what;
    std::function<bool(OtherProgram&)> lock;
    LockKind kind;
    std::int64_t gives_up_at;  // virtual ms
    bool knows_pid;
  };
  const std::vector<Case> cases = {
      {"flock shared (a running dacfg)", [](OtherProgram& p) { return p.Flock(LOCK_SH); },
       LockKind::kShared, 1000, false},
      {"fcntl read lock (a door)", [](OtherProgram& p) { return p.ProcessLock(F_RDLCK); },
       LockKind::kShared, 1000, true},
      {"OFD read lock", [](OtherProgram& p) { return p.OfdLock(F_RDLCK); }, LockKind::kShared, 1000,
       false},
      {"flock exclusive (another writer)", [](OtherProgram& p) { return p.Flock(LOCK_EX); },
       LockKind::kExclusive, 4000, false},
      {"fcntl write lock", [](OtherProgram& p) { return p.ProcessLock(F_WRLCK); },
       LockKind::kExclusive, 4000, true},
  };
  WriteBytes("Node.cfg", Bytes(294, 'n'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherProgram other("Node.cfg");
    ASSERT_TRUE(c.lock(other));
    clock.now = 0;
    RecordFiles writer{fs, clock};
    writer.SetLockPatience(4000, 1000);
    writer.OpenRecordFile(2, "Node.cfg", 294);
    const std::optional<LockConflict> conflict = writer.LockFile(2, LockKind::kExclusive);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->kind, c.kind);
    EXPECT_EQ(clock.now, c.gives_up_at);
    EXPECT_EQ(conflict->pid, c.knows_pid ? ::getpid() : 0);
    const std::string words = DescribeConflict("Node.cfg", *conflict);
    EXPECT_EQ(words.find("Node.cfg is in use: another program"), 0U) << words;
    EXPECT_EQ(words.find("process ") != std::string::npos, c.knows_pid) << words;
    EXPECT_EQ(words.find("shared lock") != std::string::npos, c.kind == LockKind::kShared) << words;
    writer.CloseFile(2);
    // Nothing of the writer's is left behind: the other program still
    // holds its lock and the file takes a new one once it is gone.
    other.Close();
    EXPECT_TRUE(OtherProgram("Node.cfg").Flock(LOCK_EX));
    EXPECT_TRUE(OtherProgram("Node.cfg").OfdLock(F_WRLCK));
  }
}

TEST_F(FileLockTest, ReadersShareTheFileWithAHeldLock) {
  RecordFiles program{fs, clock};
  program.HoldSharedLocks();
  program.OpenRecordFile(1, "DA.CFG", 131);
  RecordFiles reader{fs, clock};
  reader.OpenRecordFile(1, "DA.CFG", 131);
  EXPECT_EQ(reader.LockFile(1, LockKind::kShared), std::nullopt);
  EXPECT_EQ(clock.now, 0) << "no wait";
}

TEST_F(FileLockTest, OpenExistingCreatesNothingAndFindsAnyCase) {
  RecordFiles files{fs, clock};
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
