// SPDX-License-Identifier: MIT
// dacfg-tool's import against real file faults: a Node.cfg that may not be
// written, a disk without room for the nodes. Everything is found before the
// first byte, so the import is refused whole and both files stay as they
// were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_tool.hpp"
#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

// A document that changes the site record and gives all 255 nodes.
std::string Document() {
  std::string doc = R"({"site": {"bbs_name": "New BBS"}, "nodes": [)";
  for (int n = 1; n <= 255; ++n) {
    if (n > 1) doc += ", ";
    doc += R"({"node": )" + std::to_string(n) + R"(, "drop_file": "C:\\NODE)" + std::to_string(n) +
           R"(", "xmodem_send": "dsz port )" + std::to_string(n) + R"("})";
  }
  return doc + "]}";
}

// dacfg-tool, as user nobody when the test runs as root (who writes any file).
std::vector<std::string> ToolUnprivileged(std::vector<std::string> args) {
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.push_back(DACFG_TOOL_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TEST(ImportFaults, AReadOnlyNodeFileRefusesTheWholeImport) {
  TempDir dir;
  const std::string site = SiteRecordBytes("Old BBS");
  const std::string nodes = NodeRecord("C:\\OLD1", "old");
  WriteFile(dir.File("DA.CFG"), site);
  WriteFile(dir.File("Node.cfg"), nodes);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(dir.File("DA.CFG").c_str(), 0666);
  ::chmod(dir.File("Node.cfg").c_str(), 0444);
  const Outcome o = RunWithoutTerminal(ToolUnprivileged({"import", "-"}), dir.path(), Document());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Node.cfg: Path/File access error"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), site) << "the site record is not written first";
  EXPECT_EQ(ReadFile(dir.File("Node.cfg")), nodes);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"DA.CFG", "Node.cfg"}))
      << "no backup either";
}

TEST(ImportFaults, ADiskWithoutRoomForTheNodesRefusesTheWholeImport) {
  TempDir dir;
  Mount disk(dir.File("disk"), "size=64k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const std::string site = SiteRecordBytes("Old BBS");
  const std::string nodes = NodeRecord("C:\\OLD1", "old");
  WriteFile(disk.File("DA.CFG"), site);
  WriteFile(disk.File("Node.cfg"), nodes);
  // 255 nodes are 74,970 bytes: more than the whole disk.
  const Outcome o = Tool({"import", "-"}, disk.path(), Document());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Node.cfg: Disk full"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(disk.File("DA.CFG")), site);
  EXPECT_EQ(ReadFile(disk.File("Node.cfg")), nodes);
  struct stat st {};
  ASSERT_EQ(::stat(disk.File("Node.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 294) << "the length is kept";
}

// The file-size limit (ulimit -f) below what the nodes need: refused before
// a byte is written, as a full disk is.
TEST(ImportFaults, AFileSizeLimitBelowTheNodesRefusesTheWholeImport) {
  TempDir dir;
  const std::string site = SiteRecordBytes("Old BBS");
  const std::string nodes = NodeRecord("C:\\OLD1", "old");
  WriteFile(dir.File("DA.CFG"), site);
  WriteFile(dir.File("Node.cfg"), nodes);
  const Outcome o =
      RunWithoutTerminal({"/usr/bin/prlimit", "--fsize=40000", DACFG_TOOL_BINARY, "import", "-"},
                         dir.path(), Document());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Node.cfg: Disk full"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), site);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg")), nodes);
}

// A refused write touches nothing: on a full disk, under a file-size limit,
// with Node.cfg read-only and with a lock held, with and without data files
// and backups there, the files, the backups and the directory listing stay
// as they were, bytes, modes and times. No backup is replaced and no file's
// times move before the disk space is found (DA.CFG, whose record changes
// too, is not reserved before Node.cfg is refused), and a Node.cfg that was
// not there is not left behind, empty or not.
enum class Fault { kFullDisk, kFileSizeLimit, kReadOnlyNodeFile, kLockHeld };
struct RefusalCase {
  const char* name;
  Fault fault;
  const char* message;
};

class ImportFault : public ::testing::TestWithParam<RefusalCase> {};

std::string CaseName(const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; }
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    ImportFaults, ImportFault,
    ::testing::Values(RefusalCase{"AFullDisk", Fault::kFullDisk, "Disk full"},
                      RefusalCase{"AFileSizeLimit", Fault::kFileSizeLimit, "Disk full"},
                      RefusalCase{"AReadOnlyNodeFile", Fault::kReadOnlyNodeFile,
                                  "Node.cfg: Path/File access error"},
                      RefusalCase{"ALockHeld", Fault::kLockHeld, "Node.cfg is in use"}),
    CaseName);

TEST_P(ImportFault, ARefusedImportTouchesNothing) {
  const RefusalCase& c = GetParam();
  for (const bool files_there : {false, true}) {
    for (const bool backups_there : {false, true}) {
      // A read-only file and a lock need a file to be there.
      if (!files_there && (c.fault == Fault::kReadOnlyNodeFile || c.fault == Fault::kLockHeld)) {
        continue;
      }
      SCOPED_TRACE(std::string(files_there ? "files" : "no files") +
                   (backups_there ? ", backups" : ", no backups"));
      TempDir dir;
      std::optional<Mount> disk;
      std::string where = dir.path();
      if (c.fault == Fault::kFullDisk) {
        disk.emplace(dir.File("disk"), "size=64k");
        if (!disk->ok()) GTEST_SKIP() << disk->why();
        where = disk->path();
      }
      if (files_there) {
        WriteFile(where + "/DA.CFG", SiteRecordBytes("Old BBS"));
        WriteFile(where + "/Node.cfg", NodeRecord("C:\\OLD1", "old"));
      }
      if (backups_there) {
        WriteFile(where + "/DA.CFG.bak", SiteRecordBytes("Orig"));
        WriteFile(where + "/Node.cfg.bak", NodeRecord("C:\\ORIG", "orig"));
      }
      std::vector<std::string> argv = {DACFG_TOOL_BINARY, "--wait",    "0",
                                       "import",          "--replace", "-"};
      if (c.fault == Fault::kFileSizeLimit) {
        argv.insert(argv.begin(), {"/usr/bin/prlimit", "--fsize=40000"});
      }
      if (c.fault == Fault::kReadOnlyNodeFile) {
        ::chmod(where.c_str(), 0777);
        for (const std::string& name : FilesIn(where)) {
          ::chmod((where + "/" + name).c_str(), name == "Node.cfg" ? 0444 : 0666);
        }
        argv.erase(argv.begin());
        argv = ToolUnprivileged(argv);
      }
      AgeFilesIn(where);
      const auto before = FileStatesIn(where);
      int holder = -1;
      if (c.fault == Fault::kLockHeld) {
        holder = ::open((where + "/Node.cfg").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
      }
      const Outcome o = RunWithoutTerminal(argv, where, Document());
      if (holder >= 0) ::close(holder);
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_EQ(FileStatesIn(where), before);
    }
  }
}

}  // namespace
}  // namespace dacfg::e2e
