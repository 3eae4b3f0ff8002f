// SPDX-License-Identifier: MIT
// dacfg-tool processes beside each other and beside another program's
// locks: writers wait for each other and lose no update, a reader waits
// for a writer and shows what it wrote, and the first write of a command
// keeps a backup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/run_tool.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using std::chrono::milliseconds;

// A writer of another program: both kinds of exclusive lock on a file.
class Writer {
 public:
  explicit Writer(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ =
        fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~Writer() { Release(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  bool locked() const { return locked_; }
  void Write(const std::string& bytes, off_t offset) {
    ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), offset),
              static_cast<ssize_t>(bytes.size()));
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

std::string SiteField(const std::string& file, int field) {
  return file.substr(static_cast<std::size_t>(field) * 42, 42);
}

// Two writers at once, each 100 sets of one field of the same site record:
// none is refused, and the record ends with the last value of each, so no
// set read the record while the other was writing it.
TEST(ToolLocks, TwoWritersAtOnceWaitForEachOtherAndLoseNoUpdate) {
  TempDir dir;
  ASSERT_EQ(Tool({"set", "site", "bbs_name", "start"}, dir.path()).status, 0);
  constexpr int kSets = 100;
  const auto writer = [&](const std::string& field, const std::string& prefix) {
    int refused = 0;
    for (int i = 0; i < kSets; ++i) {
      const Outcome o = Tool({"set", "site", field, prefix + std::to_string(i)}, dir.path());
      if (o.status != 0) {
        ++refused;
        ADD_FAILURE() << field << " " << i << ": status " << o.status << ": " << o.err;
      }
    }
    return refused;
  };
  // Both set the BBS name; one also its first name, the other the last.
  auto a = std::async(std::launch::async, [&] {
    int refused = 0;
    for (int i = 0; i < kSets; ++i) {
      refused += Tool({"set", "site", "bbs_name", "a" + std::to_string(i)}, dir.path()).status != 0;
      refused +=
          Tool({"set", "site", "sysop_first_name", "a" + std::to_string(i)}, dir.path()).status !=
          0;
    }
    return refused;
  });
  auto b = std::async(std::launch::async, [&] {
    int refused = writer("bbs_name", "b");
    refused += writer("sysop_last_name", "b");
    return refused;
  });
  EXPECT_EQ(a.get(), 0);
  EXPECT_EQ(b.get(), 0);
  const std::optional<std::string> site = ReadFile(dir.File("DA.CFG"));
  ASSERT_TRUE(site);
  ASSERT_EQ(site->size(), 131U);
  const std::string name = SiteField(*site, 0);
  EXPECT_TRUE(name == test::Counted("a99", 40) || name == test::Counted("b99", 40)) << name;
  EXPECT_EQ(SiteField(*site, 1), test::Counted("a99", 40));
  EXPECT_EQ(SiteField(*site, 2), test::Counted("b99", 40));
}

// An export started while a writer holds its locks waits for it, then shows
// what the writer wrote: never the record half-way.
TEST(ToolLocks, AnExportWaitsForAWriterAndShowsItsResult) {
  TempDir dir;
  ASSERT_EQ(Tool({"set", "node", "1", "xmodem_send", "old"}, dir.path()).status, 0);
  Writer writer(dir.File("Node.cfg"));
  ASSERT_TRUE(writer.locked());
  auto exported = std::async(std::launch::async, [&] { return Tool({"export"}, dir.path()); });
  EXPECT_EQ(exported.wait_for(milliseconds(700)), std::future_status::timeout)
      << "the export did not wait";
  writer.Write(std::string(42, '\0') + test::Counted("new", 40), 0);
  writer.Release();
  const Outcome o = exported.get();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"xmodem_send\": \"new\""), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("\"old\""), std::string::npos) << o.out;
}

// A writer that outlasts --wait: the reader, and a writer, give up with a
// message that says so, and write nothing.
TEST(ToolLocks, ALockHeldLongerThanTheWaitIsRefused) {
  TempDir dir;
  ASSERT_EQ(Tool({"set", "site", "bbs_name", "kept"}, dir.path()).status, 0);
  const std::optional<std::string> before = ReadFile(dir.File("DA.CFG"));
  Writer writer(dir.File("DA.CFG"));
  ASSERT_TRUE(writer.locked());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--wait", "1", "show"},
        std::vector<std::string>{"--wait", "1", "set", "site", "bbs_name", "lost"}}) {
    SCOPED_TRACE(args[2]);
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = Tool(args, dir.path());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("DA.CFG is in use: another program holds an exclusive lock on it"),
              std::string::npos)
        << o.err;
    EXPECT_GE(waited, milliseconds(1000));
    EXPECT_LT(waited, milliseconds(5000));
  }
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), before);
  EXPECT_FALSE(ReadFile(dir.File("DA.CFG.bak")).has_value()) << "a refused write keeps nothing";
}

// The first write of each command keeps the file as it was; --no-backup
// keeps nothing; a file the command creates has no backup.
TEST(ToolLocks, EachWritingCommandKeepsTheFilesAsTheyWere) {
  TempDir dir;
  ASSERT_EQ(Tool({"set", "node", "2", "xmodem_send", "one"}, dir.path()).status, 0);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Node.cfg"}) << "created: no backup";
  const std::optional<std::string> first = ReadFile(dir.File("Node.cfg"));
  ASSERT_EQ(Tool({"copy-node", "2", "3-9"}, dir.path()).status, 0);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg.bak")), first) << "one backup for the whole command";
  const std::optional<std::string> second = ReadFile(dir.File("Node.cfg"));
  ASSERT_EQ(Tool({"--no-backup", "set", "node", "2", "xmodem_send", "two"}, dir.path()).status, 0);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg.bak")), first) << "--no-backup leaves the backup alone";
  // Going back: the backup put in place gives the files of before.
  ASSERT_EQ(Tool({"set", "node", "2", "xmodem_send", "three"}, dir.path()).status, 0);
  const std::optional<std::string> before_three = ReadFile(dir.File("Node.cfg.bak"));
  ASSERT_TRUE(before_three);
  WriteFile(dir.File("Node.cfg"), *before_three);
  const Outcome shown = Tool({"show"}, dir.path());
  EXPECT_NE(shown.out.find("\"two\""), std::string::npos) << shown.out;
  EXPECT_NE(second, before_three);
}

}  // namespace
}  // namespace dacfg::e2e
