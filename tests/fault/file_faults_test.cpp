// SPDX-License-Identifier: MIT
// The real program against real file faults: a directory, a FIFO or a
// symbolic link loop in place of a file, read-only files, directories and
// mounts, a full disk, files too long for the record count, and odd sizes.
// Each ends with its message and status (or runs on, where it should), and
// the files hold afterwards exactly the bytes they should.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_program.hpp"
#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Making the faults.

// Takes every free page of the file system of dir with a filler file.
void FillUp(const std::string& dir) {
  const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const std::string page(4096, 'f');
  while (::write(fd, page.data(), page.size()) > 0) {
  }
  ::close(fd);
  struct statvfs st {};
  ASSERT_EQ(::statvfs(dir.c_str(), &st), 0);
  ASSERT_EQ(st.f_bavail, 0u) << "the disk is full";
}

// Gives one page of the filler back: room for the backup of a small file.
void FreeOnePage(const std::string& dir) {
  const std::string filler = dir + "/filler";
  struct stat st {};
  ASSERT_EQ(::stat(filler.c_str(), &st), 0);
  ASSERT_EQ(::truncate(filler.c_str(), st.st_size - 4096), 0);
}

// A directory with no free entry: a memory file system with every inode
// taken, so a missing file cannot be created.
void TakeEveryInode(const std::string& dir) {
  for (int i = 0;; ++i) {
    const int fd = ::open((dir + "/taken" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC) << "no inode left";
      return;
    }
    ::close(fd);
  }
}

// Where a case runs: a fresh directory, or a memory file system mounted in
// it. Made before the program starts and gone after it ends; a directory a
// case made read-only is removed all the same.
class Place {
 public:
  Place() = default;
  ~Place() { ::chmod(dir_.path().c_str(), 0700); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  // Mounts a memory file system with these tmpfs options in the directory,
  // and the program runs there. False where mounting is not allowed.
  bool MountDisk(const std::string& options) {
    disk_ = std::make_unique<Mount>(dir_.File("disk"), options);
    return disk_->ok();
  }
  Mount& disk() { return *disk_; }
  const std::string& path() const { return disk_ ? disk_->path() : dir_.path(); }
  std::string File(const std::string& name) const { return path() + "/" + name; }

 private:
  TempDir dir_;
  std::unique_ptr<Mount> disk_;
};

// ---------------------------------------------------------------------------
// Faults that end the program with their report: each case makes its files
// and its fault, goes the way to the operation that meets it, and finds the
// report with its message, the status of the message's code, and the files
// exactly as they should be after it.

struct FatalCase {
  std::string name;
  // The files and the fault, in the place the program runs in.
  std::function<void(Place&)> make;
  // Run as user nobody when the tests run as root (who may write any file).
  bool unprivileged;
  // From the start to the operation that meets the fault; false when a step
  // on the way fails.
  std::function<bool(PtyHarness&)> journey;
  std::string message;
  int status;
  // What the files hold afterwards.
  std::function<void(const Place&)> then;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

// The fault ends the start-up, before any screen.
bool AtStart(PtyHarness&) { return true; }

// Enter on Node Setup, which opens Node.cfg.
bool IntoNodeSetup(PtyHarness& term) {
  if (!WaitForMainScreen(term) || !SelectMenu(term, MainMenu::kNodeSetup)) return false;
  term.Send(keys::kEnter);
  return true;
}

// The BBS name edited and Y to the save question, which writes DA.CFG.
bool SaveABbsName(PtyHarness& term) {
  return WaitForMainScreen(term) && EditBbsName(term, "New BBS") && AnswerSave(term, "y");
}

// The Node Setup screen, node 1 showing the drop file `shown` (unless that
// is empty), then `keys` typed to edit it, which writes Node.cfg.
std::function<bool(PtyHarness&)> EditNode1(const std::string& shown, const std::string& keys) {
  return [=](PtyHarness& term) {
    if (!WaitForMainScreen(term) || !OpenNodeSetup(term)) return false;
    if (!shown.empty() && !term.WaitForText(7, 33, shown)) return false;
    term.Send(keys);
    return true;
  };
}

// The name is no plain file (and never became one).
void ExpectNoPlainFile(const Place& place, const std::string& name) {
  EXPECT_TRUE(fs::is_symlink(place.File(name)) || !fs::is_regular_file(place.File(name)))
      << name << " left as it was";
}

// A name that is not a plain file.
struct NotAFile {
  const char* name;
  void (*make)(const std::string& path);
};

const NotAFile kNotAFile[] = {
    {"Directory", [](const std::string& p) { fs::create_directory(p); }},
    {"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"SymlinkLoop",
     [](const std::string& p) {
       fs::create_symlink(fs::path(p).filename().string() + ".loop", p);
       fs::create_symlink(fs::path(p).filename(), p + ".loop");
     }},
};

std::vector<FatalCase> FatalCases() {
  const std::string old_site = SiteRecordBytes("Old BBS");
  const std::string old_node = NodeRecord("C:\\OLD\\DOOR.SYS", "old");
  std::vector<FatalCase> cases;
  for (const NotAFile& n : kNotAFile) {
    cases.push_back({
        .name = std::string("SiteFileIsA") + n.name,
        .make = [=](Place& p) { n.make(p.File("DA.CFG")); },
        .unprivileged = false,
        .journey = AtStart,
        .message = "Path/File access error",
        .status = 75,
        .then = [](const Place& p) { ExpectNoPlainFile(p, "DA.CFG"); },
    });
    cases.push_back({
        .name = std::string("NodeFileIsA") + n.name,
        .make =
            [=](Place& p) {
              WriteFile(p.File("DA.CFG"), old_site);
              n.make(p.File("Node.cfg"));
            },
        .unprivileged = false,
        .journey = IntoNodeSetup,
        .message = "Path/File access error",
        .status = 75,
        .then = [=](const Place& p) { EXPECT_EQ(ReadFile(p.File("DA.CFG")), old_site); },
    });
  }

  // Files and directories the user may not write. Root may write anything,
  // so as root the program runs as user nobody.
  cases.push_back({
      // The site file loads; its save is refused.
      .name = "ReadOnlySiteFileSaved",
      .make =
          [=](Place& p) {
            WriteFile(p.File("DA.CFG"), old_site);
            ::chmod(p.path().c_str(), 0777);
            ::chmod(p.File("DA.CFG").c_str(), 0444);
          },
      .unprivileged = true,
      .journey = SaveABbsName,
      .message = "Path/File access error",
      .status = 75,
      .then = [=](const Place& p) { EXPECT_EQ(ReadFile(p.File("DA.CFG")), old_site); },
  });
  cases.push_back({
      // The node file shows; its edit is refused.
      .name = "ReadOnlyNodeFileEdited",
      .make =
          [=](Place& p) {
            WriteFile(p.File("DA.CFG"), old_site);
            WriteFile(p.File("Node.cfg"), old_node);
            ::chmod(p.path().c_str(), 0777);
            ::chmod(p.File("Node.cfg").c_str(), 0444);
          },
      .unprivileged = true,
      .journey = EditNode1("C:\\OLD\\DOOR.SYS", "\rc:\\new\r"),
      .message = "Path/File access error",
      .status = 75,
      .then = [=](const Place& p) { EXPECT_EQ(ReadFile(p.File("Node.cfg")), old_node); },
  });
  cases.push_back({
      .name = "ReadOnlyDirectoryWithoutTheSiteFile",
      .make = [](Place& p) { ::chmod(p.path().c_str(), 0555); },
      .unprivileged = true,
      .journey = AtStart,
      .message = "Path/File access error",
      .status = 75,
      .then = [](const Place& p) { EXPECT_FALSE(fs::exists(p.File("DA.CFG"))); },
  });
  // Refused for reading and writing, the open falls back to reading only,
  // which on a FIFO would wait for a writer for ever.
  for (const bool site : {true, false}) {
    const std::string name = site ? "DA.CFG" : "Node.cfg";
    cases.push_back({
        .name = site ? "ReadOnlyFifoAsTheSiteFile" : "ReadOnlyFifoAsTheNodeFile",
        .make =
            [=](Place& p) {
              if (!site) WriteFile(p.File("DA.CFG"), old_site);
              ASSERT_EQ(::mkfifo(p.File(name).c_str(), 0444), 0);
              ::chmod(p.path().c_str(), 0777);
            },
        .unprivileged = true,
        .journey = site ? AtStart : IntoNodeSetup,
        .message = "Path/File access error",
        .status = 75,
        .then = [=](const Place& p) { EXPECT_FALSE(fs::is_regular_file(p.File(name))); },
    });
  }
  cases.push_back({
      // Both files load from a read-only mount; a write is refused.
      .name = "ReadOnlyMountNodeFileEdited",
      .make =
          [=](Place& p) {
            if (!p.MountDisk("size=256k")) GTEST_SKIP() << p.disk().why();
            WriteFile(p.File("DA.CFG"), old_site);
            WriteFile(p.File("Node.cfg"), old_node);
            ASSERT_TRUE(p.disk().MakeReadOnly()) << p.disk().why();
          },
      .unprivileged = false,
      .journey = EditNode1("C:\\OLD\\DOOR.SYS", "\rc:\\new\r"),
      .message = "Permission denied",
      .status = 70,
      .then =
          [=](const Place& p) {
            EXPECT_EQ(ReadFile(p.File("DA.CFG")), old_site);
            EXPECT_EQ(ReadFile(p.File("Node.cfg")), old_node);
          },
  });
  cases.push_back({
      .name = "ReadOnlyMountWithoutTheSiteFile",
      .make =
          [](Place& p) {
            if (!p.MountDisk("size=256k")) GTEST_SKIP() << p.disk().why();
            ASSERT_TRUE(p.disk().MakeReadOnly()) << p.disk().why();
          },
      .unprivileged = false,
      .journey = AtStart,
      .message = "Permission denied",
      .status = 70,
      .then = [](const Place& p) { EXPECT_FALSE(fs::exists(p.File("DA.CFG"))); },
  });

  // A full disk: a small memory file system with every page taken.
  const std::string node1 = NodeRecord("C:\\NODE1", "old");
  cases.push_back({
      // With no page free, the backup of the first edit cannot be written:
      // the edit is refused with the backup's error.
      .name = "FullDiskForTheBackupOfTheFirstEdit",
      .make =
          [=](Place& p) {
            if (!p.MountDisk("size=64k")) GTEST_SKIP() << p.disk().why();
            WriteFile(p.File("Node.cfg"), node1);
            FillUp(p.path());
          },
      .unprivileged = false,
      .journey = EditNode1("", ReplaceField("c:\\one")),
      .message = "Disk full",
      .status = 61,
      .then =
          [=](const Place& p) {
            EXPECT_EQ(ReadFile(p.File("Node.cfg")), node1);
            EXPECT_FALSE(ReadFile(p.File("Node.cfg.bak")).has_value());
            EXPECT_FALSE(ReadFile(p.File("Node.cfg.bak.tmp")).has_value()) << "no copy left behind";
          },
  });
  cases.push_back({
      .name = "FullDiskForTheSiteSave",
      .make =
          [](Place& p) {
            if (!p.MountDisk("size=64k")) GTEST_SKIP() << p.disk().why();
            WriteFile(p.File("DA.CFG"), "");
            FillUp(p.path());
          },
      .unprivileged = false,
      .journey = SaveABbsName,
      .message = "Disk full",
      .status = 61,
      .then = [](const Place& p) { EXPECT_EQ(ReadFile(p.File("DA.CFG")), ""); },
  });

  // A save refused by the backup leaves DA.CFG as it was, times and all: no
  // disk space is reserved for the record before the backup is written.
  const auto before = std::make_shared<std::map<std::string, FileState>>();
  const auto unchanged = [before](const Place& p) {
    std::map<std::string, FileState> after = FileStatesIn(p.path());
    after.erase("dacfg.lock");  // the editors' lock, made at the start, not by the save
    EXPECT_EQ(after, *before);
  };
  cases.push_back({
      .name = "ReadOnlyDirectoryRefusesTheBackupOfTheSiteSave",
      .make =
          [=](Place& p) {
            WriteFile(p.File("DA.CFG"), old_site);
            WriteFile(p.File("Node.cfg"), old_node);
            ::chmod(p.File("DA.CFG").c_str(), 0666);
            ::chmod(p.File("Node.cfg").c_str(), 0666);
            ::chmod(p.path().c_str(), 0555);
            AgeFilesIn(p.path());
            *before = FileStatesIn(p.path());
          },
      .unprivileged = true,
      .journey = SaveABbsName,
      .message = "Path/File access error",
      .status = 75,
      .then = unchanged,
  });
  cases.push_back({
      .name = "FullDiskForTheBackupOfTheSiteSave",
      .make =
          [=](Place& p) {
            if (!p.MountDisk("size=64k")) GTEST_SKIP() << p.disk().why();
            WriteFile(p.File("DA.CFG"), old_site);
            WriteFile(p.File("Node.cfg"), old_node);
            FillUp(p.path());
            AgeFilesIn(p.path());
            *before = FileStatesIn(p.path());
          },
      .unprivileged = false,
      .journey = SaveABbsName,
      .message = "Disk full",
      .status = 61,
      .then = unchanged,
  });

  // No free directory entry for a missing file.
  cases.push_back({
      .name = "NoFreeEntryForTheSiteFile",
      .make =
          [](Place& p) {
            if (!p.MountDisk("size=64k,nr_inodes=8")) GTEST_SKIP() << p.disk().why();
            TakeEveryInode(p.path());
          },
      .unprivileged = false,
      .journey = AtStart,
      .message = "Too many files",
      .status = 67,
      .then = [](const Place& p) { EXPECT_FALSE(fs::exists(p.File("DA.CFG"))); },
  });
  cases.push_back({
      .name = "NoFreeEntryForTheNodeFile",
      .make =
          [=](Place& p) {
            if (!p.MountDisk("size=64k,nr_inodes=8")) GTEST_SKIP() << p.disk().why();
            WriteFile(p.File("DA.CFG"), old_site);
            TakeEveryInode(p.path());
          },
      .unprivileged = false,
      .journey = IntoNodeSetup,
      .message = "Too many files",
      .status = 67,
      .then =
          [=](const Place& p) {
            EXPECT_FALSE(fs::exists(p.File("Node.cfg")));
            EXPECT_EQ(ReadFile(p.File("DA.CFG")), old_site);
          },
  });
  return cases;
}

class FatalFileFault : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalFileFault, EndsWithItsReportAndLeavesTheFiles) {
  const FatalCase& c = GetParam();
  Place place;
  c.make(place);
  if (IsSkipped() || HasFatalFailure()) return;
  StartOptions options{.cwd = place.path()};
  if (c.unprivileged) options.argv = Unprivileged();
  PtyHarness term;
  ASSERT_TRUE(term.Start(options));
  ASSERT_TRUE(c.journey(term));
  EXPECT_EQ(FatalEnd(term, c.message), c.status);
  c.then(place);
}

INSTANTIATE_TEST_SUITE_P(Fault, FatalFileFault, ::testing::ValuesIn(FatalCases()),
                         [](const auto& test_info) { return test_info.param.name; });

// ---------------------------------------------------------------------------
// A door's fatal error: the caller's keys come on a pipe and end there, so
// the caller is gone at "Hit any key"; the report still reaches the door's
// standard error, and the status is the error's code.

struct DoorFault {
  const char* name;
  bool read_only;  // else a full disk
  std::string message;
  int status;
};

class DoorFatalFault : public ::testing::TestWithParam<DoorFault> {};

TEST_P(DoorFatalFault, GoesToStandardErrorWithItsCode) {
  const DoorFault& c = GetParam();
  Place place;
  if (!place.MountDisk("size=64k")) GTEST_SKIP() << place.disk().why();
  WriteFile(place.File("DA.CFG"), "");
  if (c.read_only) {
    ASSERT_TRUE(place.disk().MakeReadOnly()) << place.disk().why();
  } else {
    FillUp(place.path());
  }
  // Site Info, the SysOp's first name, and Y to the save question.
  const Outcome run =
      RunWithoutTerminal({DACFG_BINARY, "--door", "--no-syslog", "--trusted-caller"}, place.path(),
                         "\r\n\r\nZed\r\n222\r\nK\r\nY");
  EXPECT_EQ(run.status, c.status);
  const std::string line = "dacfg: " + c.message + " in module ";
  const std::size_t at = run.err.find(line);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "once: " << run.err;
  EXPECT_EQ(run.err.find('\n', at), run.err.size() - 1) << "the last line: " << run.err;
  EXPECT_EQ(ReadFile(place.File("DA.CFG")), "");
}

INSTANTIATE_TEST_SUITE_P(Door, DoorFatalFault,
                         ::testing::Values(DoorFault{"FullDisk", false, "Disk full", 61},
                                           DoorFault{"ReadOnlyMount", true, "Permission denied",
                                                     70}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------------------
// A full disk met part way through the Node Setup screen's edits.

// Node 14 lies at bytes 3822 to 4115: across the end of the file's first
// page. The file's page holds nodes 1 to 13 and part of 14; the one page
// left free takes the backup of the first edit.
TEST(FullDisk, ANodeRecordAcrossAPageBoundaryIsDiskFullAndTheFileStaysAsItWas) {
  Place place;
  if (!place.MountDisk("size=64k")) GTEST_SKIP() << place.disk().why();
  Mount& disk = place.disk();
  WriteFile(disk.File("DA.CFG"), SiteRecordBytes("Old BBS"));
  std::string node_file;
  for (int n = 1; n <= 14; ++n) node_file += NodeRecord("C:\\NODE" + std::to_string(n), "old");
  node_file.resize(4000);
  WriteFile(disk.File("Node.cfg"), node_file);
  FillUp(disk.path());
  FreeOnePage(disk.path());

  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  // Node 2 lies in the page the file has: its edit needs no new space.
  term.Send("6");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\NODE2 "));
  term.Send(ReplaceField("c:\\two"));
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\TWO"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line"));
  std::string expected = node_file;
  expected.replace(294, 294, NodeRecord("C:\\TWO", "old"));
  EXPECT_EQ(ReadFile(disk.File("Node.cfg")), expected);
  EXPECT_EQ(ReadFile(disk.File("Node.cfg.bak")), node_file) << "kept before the first edit";

  term.Send(std::string(12, '6'));
  ASSERT_TRUE(term.WaitForTextInRow(6, " Node 14 Setup "));
  term.Send("\rc:\\fourteen\r");
  EXPECT_EQ(FatalEnd(term, "Disk full"), 61);
  EXPECT_EQ(ReadFile(disk.File("Node.cfg")), expected) << "no half-written record";
}

// ---------------------------------------------------------------------------
// Lengths: files with holes, so they take no disk space.

struct Length {
  const char* name;
  std::uint64_t size;
  int status;  // 0: the program starts and ends normally
};

const Length kSiteLengths[] = {
    {"Bytes65HoldNoRecord", 65, 0},
    {"Bytes66HoldOneRecord", 66, 0},
    {"Bytes132", 132, 0},
    {"Bytes4292542CountAs32767Records", 4292542, 0},
    {"Bytes4292543OverflowTheCount", 4292543, 6},
    {"Bytes2Pow31Plus1", (std::uint64_t{1} << 31) + 1, 6},
    {"Sparse4GiB", std::uint64_t{1} << 32, 6},
};

class SiteLengthTest : public ::testing::TestWithParam<Length> {};

TEST_P(SiteLengthTest, StartsOrOverflowsAndLeavesTheFile) {
  const Length& c = GetParam();
  StartedProgram term;
  const std::string head = SiteRecordBytes("Old BBS").substr(0, 60);
  WriteFile(term.File("DA.CFG"), head);
  fs::resize_file(term.File("DA.CFG"), c.size);
  ASSERT_TRUE(term.Start());
  if (c.status != 0) {
    EXPECT_EQ(FatalEnd(term, "Overflow"), c.status);
  } else {
    ASSERT_TRUE(WaitForMainScreen(term));
    term.Send(keys::kEnter);
    ASSERT_TRUE(term.WaitForText(6, 34, " Site Info "));
    // 65 bytes hold no record: nothing loaded. From 66 bytes on, record 1
    // is loaded, and its BBS name lies within the first 60 bytes.
    EXPECT_EQ(term.RowText(11).find("Old BBS") != std::string::npos, c.size >= 66);
    term.Send(keys::kEscape);
    ASSERT_TRUE(WaitForMainScreen(term));
    ASSERT_TRUE(ChooseExit(term));
    EXPECT_EQ(term.WaitForExit(), 0);
  }
  EXPECT_EQ(fs::file_size(term.File("DA.CFG")), c.size);
  EXPECT_EQ(ReadHead(term.File("DA.CFG"), head.size()), head);
}

INSTANTIATE_TEST_SUITE_P(Fault, SiteLengthTest, ::testing::ValuesIn(kSiteLengths),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A node file of 4 GiB (a hole): node 3 is read and written where it lies,
// nothing else changes.
TEST(NodeLength, ASparse4GiBNodeFileIsEditedInPlace) {
  StartedProgram term;
  WriteFile(term.File("DA.CFG"), SiteRecordBytes("Old BBS"));
  WriteFile(term.File("Node.cfg"), "");
  fs::resize_file(term.File("Node.cfg"), std::uint64_t{1} << 32);
  ASSERT_TRUE(term.StartInMainScreen());
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send("66");
  ASSERT_TRUE(term.WaitForTextInRow(6, " Node 3 Setup "));
  term.Send("\rc:\\three\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\THREE"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line"));
  ASSERT_TRUE(LeaveWithoutSaving(term));
  EXPECT_EQ(term.WaitForExit(), 0);
  EXPECT_EQ(fs::file_size(term.File("Node.cfg")), std::uint64_t{1} << 32);
  std::string record = Counted("C:\\THREE", 40);
  record += std::string(6 * 42, '\0');
  EXPECT_EQ(ReadHead(term.File("Node.cfg"), 1024),
            std::string(588, '\0') + record + std::string(1024 - 882, '\0'));
}

}  // namespace
}  // namespace dacfg::e2e
