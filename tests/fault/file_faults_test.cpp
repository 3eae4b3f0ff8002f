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
#include <string>
#include <vector>

#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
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

class NotAFileTest : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotAFileTest, SiteFileEndsTheStartWithPathFileAccessError) {
  TempDir dir;
  GetParam().make(dir.File("DA.CFG"));
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
  EXPECT_TRUE(fs::is_symlink(dir.File("DA.CFG")) || !fs::is_regular_file(dir.File("DA.CFG")))
      << "left as it was";
}

TEST_P(NotAFileTest, NodeFileEndsTheNodeSetupWithPathFileAccessError) {
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecord("Old BBS"));
  GetParam().make(dir.File("Node.cfg"));
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(SelectMenu(term, MainMenu::kNodeSetup));
  term.Send(keys::kEnter);
  EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), SiteRecord("Old BBS"));
}

INSTANTIATE_TEST_SUITE_P(Fault, NotAFileTest, ::testing::ValuesIn(kNotAFile),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------------------
// Files and directories the user may not write. Root may write anything, so
// as root the program runs as user nobody.

TEST(ReadOnly, SiteFileLoadsAndItsSaveIsPathFileAccessError) {
  TempDir dir;
  const std::string old = SiteRecord("Old BBS");
  WriteFile(dir.File("DA.CFG"), old);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(dir.File("DA.CFG").c_str(), 0444);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.argv = Unprivileged(), .cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(EditBbsName(term, "New BBS"));
  ASSERT_TRUE(AnswerSave(term, "y"));
  EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), old);
}

TEST(ReadOnly, NodeFileShowsAndItsEditIsPathFileAccessError) {
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecord("Old BBS"));
  const std::string node = NodeRecord("C:\\OLD\\DOOR.SYS", "old");
  WriteFile(dir.File("Node.cfg"), node);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(dir.File("Node.cfg").c_str(), 0444);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.argv = Unprivileged(), .cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\OLD\\DOOR.SYS"));
  term.Send("\rc:\\new\r");
  EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg")), node);
}

TEST(ReadOnly, DirectoryWithoutTheSiteFileEndsTheStartWithPathFileAccessError) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0555);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.argv = Unprivileged(), .cwd = dir.path()}));
  EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
  EXPECT_FALSE(fs::exists(dir.File("DA.CFG")));
  ::chmod(dir.path().c_str(), 0700);
}

// Refused for reading and writing, the open falls back to reading only,
// which on a FIFO would wait for a writer for ever.
TEST(ReadOnly, AReadOnlyFifoAsEitherFileEndsWithPathFileAccessError) {
  for (const char* name : {"DA.CFG", "Node.cfg"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const bool site = std::string(name) == "DA.CFG";
    if (!site) WriteFile(dir.File("DA.CFG"), SiteRecord("Old BBS"));
    ASSERT_EQ(::mkfifo(dir.File(name).c_str(), 0444), 0);
    ::chmod(dir.path().c_str(), 0777);
    PtyHarness term;
    ASSERT_TRUE(term.Start({.argv = Unprivileged(), .cwd = dir.path()}));
    if (!site) {
      ASSERT_TRUE(WaitForMainScreen(term));
      ASSERT_TRUE(SelectMenu(term, MainMenu::kNodeSetup));
      term.Send(keys::kEnter);
    }
    EXPECT_EQ(FatalEnd(term, "Path/File access error"), 75);
    EXPECT_FALSE(fs::is_regular_file(dir.File(name)));
  }
}

TEST(ReadOnly, MountLoadsBothFilesAndAWriteIsPermissionDenied) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=256k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const std::string site = SiteRecord("Old BBS");
  const std::string node = NodeRecord("C:\\OLD\\DOOR.SYS", "old");
  WriteFile(disk.File("DA.CFG"), site);
  WriteFile(disk.File("Node.cfg"), node);
  ASSERT_TRUE(disk.MakeReadOnly()) << disk.why();
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\OLD\\DOOR.SYS"));
  term.Send("\rc:\\new\r");
  EXPECT_EQ(FatalEnd(term, "Permission denied"), 70);
  EXPECT_EQ(ReadFile(disk.File("DA.CFG")), site);
  EXPECT_EQ(ReadFile(disk.File("Node.cfg")), node);
}

TEST(ReadOnly, MountWithoutTheSiteFileEndsTheStartWithPermissionDenied) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=256k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(disk.MakeReadOnly()) << disk.why();
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  EXPECT_EQ(FatalEnd(term, "Permission denied"), 70);
  EXPECT_FALSE(fs::exists(disk.File("DA.CFG")));
}

// ---------------------------------------------------------------------------
// A full disk: a small memory file system with every page taken.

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

// Node 14 lies at bytes 3822 to 4115: across the end of the file's first
// page. The file's page holds nodes 1 to 13 and part of 14; the one page
// left free takes the backup of the first edit.
TEST(FullDisk, ANodeRecordAcrossAPageBoundaryIsDiskFullAndTheFileStaysAsItWas) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  WriteFile(disk.File("DA.CFG"), SiteRecord("Old BBS"));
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

// With no page free, the backup of the first edit cannot be written: the
// edit is refused with the backup's error and the file stays as it was.
TEST(FullDisk, ABackupThatDoesNotFitRefusesTheFirstEdit) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const std::string node_file = NodeRecord("C:\\NODE1", "old");
  WriteFile(disk.File("Node.cfg"), node_file);
  FillUp(disk.path());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send(ReplaceField("c:\\one"));
  EXPECT_EQ(FatalEnd(term, "Disk full"), 61);
  EXPECT_EQ(ReadFile(disk.File("Node.cfg")), node_file);
  EXPECT_FALSE(ReadFile(disk.File("Node.cfg.bak")).has_value());
  EXPECT_FALSE(ReadFile(disk.File("Node.cfg.bak.tmp")).has_value()) << "no copy left behind";
}

TEST(FullDisk, TheSiteSaveIsDiskFullAndTheFileStaysEmpty) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  WriteFile(disk.File("DA.CFG"), "");
  FillUp(disk.path());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(EditBbsName(term, "New BBS"));
  ASSERT_TRUE(AnswerSave(term, "y"));
  EXPECT_EQ(FatalEnd(term, "Disk full"), 61);
  EXPECT_EQ(ReadFile(disk.File("DA.CFG")), "");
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

TEST(NoFreeEntry, AMissingSiteFileEndsTheStartWithTooManyFiles) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k,nr_inodes=8");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  TakeEveryInode(disk.path());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  EXPECT_EQ(FatalEnd(term, "Too many files"), 67);
  EXPECT_FALSE(fs::exists(disk.File("DA.CFG")));
}

TEST(NoFreeEntry, AMissingNodeFileEndsTheNodeSetupWithTooManyFiles) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k,nr_inodes=8");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const std::string site = SiteRecord("Old BBS");
  WriteFile(disk.File("DA.CFG"), site);
  TakeEveryInode(disk.path());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = disk.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(SelectMenu(term, MainMenu::kNodeSetup));
  term.Send(keys::kEnter);
  EXPECT_EQ(FatalEnd(term, "Too many files"), 67);
  EXPECT_FALSE(fs::exists(disk.File("Node.cfg")));
  EXPECT_EQ(ReadFile(disk.File("DA.CFG")), site);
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
  TempDir dir;
  const std::string head = SiteRecord("Old BBS").substr(0, 60);
  WriteFile(dir.File("DA.CFG"), head);
  fs::resize_file(dir.File("DA.CFG"), c.size);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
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
  EXPECT_EQ(fs::file_size(dir.File("DA.CFG")), c.size);
  EXPECT_EQ(ReadHead(dir.File("DA.CFG"), head.size()), head);
}

INSTANTIATE_TEST_SUITE_P(Fault, SiteLengthTest, ::testing::ValuesIn(kSiteLengths),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A node file of 4 GiB (a hole): node 3 is read and written where it lies,
// nothing else changes.
TEST(NodeLength, ASparse4GiBNodeFileIsEditedInPlace) {
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecord("Old BBS"));
  WriteFile(dir.File("Node.cfg"), "");
  fs::resize_file(dir.File("Node.cfg"), std::uint64_t{1} << 32);
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send("66");
  ASSERT_TRUE(term.WaitForTextInRow(6, " Node 3 Setup "));
  term.Send("\rc:\\three\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\THREE"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line"));
  ASSERT_TRUE(LeaveWithoutSaving(term));
  EXPECT_EQ(term.WaitForExit(), 0);
  EXPECT_EQ(fs::file_size(dir.File("Node.cfg")), std::uint64_t{1} << 32);
  std::string record = Counted("C:\\THREE", 40);
  record += std::string(6 * 42, '\0');
  EXPECT_EQ(ReadHead(dir.File("Node.cfg"), 1024),
            std::string(588, '\0') + record + std::string(1024 - 882, '\0'));
}

}  // namespace
}  // namespace dacfg::e2e
