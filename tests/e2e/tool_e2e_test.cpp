// SPDX-License-Identifier: MIT
// dacfg-tool beside the running full-screen program: while dacfg runs in a
// directory the tool reads its files but refuses to write them, and writes
// again once dacfg has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"
#include "e2e/run_tool.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

// Each write the tool may try while dacfg runs.
const std::vector<std::vector<std::string>> kWrites = {
    {"set", "site", "bbs_name", "Lantern Street"},
    {"set", "node", "2", "xmodem_send", "dsz port 2 sx %1"},
    {"copy-node", "1", "2-32", "--drop-file", "c:\\bbs\\node{n}\\door.sys"},
    {"import", "-"},
};
const std::string kDocument =
    R"({"site": {"bbs_name": "Lantern Street"}, "nodes": [{"node": 7, "drop_file": "x"}]})";

void ExpectEveryWriteRefused(const std::string& dir, const std::vector<std::string>& files) {
  std::vector<std::optional<std::string>> before;
  for (const std::string& f : files) before.push_back(ReadFile(dir + "/" + f));
  for (const auto& args : kWrites) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Outcome o =
        Tool(args, dir, args[0] == "import" ? std::optional(kDocument) : std::nullopt);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("holds a shared lock on it, as a running dacfg does"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn(dir), files) << "no file created";
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(ReadFile(dir + "/" + files[i]), before[i]) << files[i] << " changed";
    }
  }
}

TEST(ToolBesideDacfg, WritesAreRefusedWhileDacfgRunsAndReadingGoesOn) {
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen());
  const std::string& dir = term.dir().path();
  // dacfg has created "DA.CFG" and holds it (and its editor lock);
  // "Node.cfg" does not exist yet.
  ASSERT_EQ(FilesIn(dir), (std::vector<std::string>{"DA.CFG", "dacfg.lock"}));
  ExpectEveryWriteRefused(dir, {"DA.CFG", "dacfg.lock"});

  // On the Node Setup screen, with "Node.cfg" open too and node 1 edited.
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send("\rc:\\bbs\\door.sys\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS"));
  ExpectEveryWriteRefused(dir, {"DA.CFG", "Node.cfg", "dacfg.lock"});

  // Reading is allowed, and sees what the screen has written.
  const Outcome exported = Tool({"export"}, dir);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(R"("drop_file": "C:\\BBS\\DOOR.SYS")"), std::string::npos)
      << exported.out;
  EXPECT_EQ(Tool({"check"}, dir).status, 0);
  const Outcome shown = Tool({"show"}, dir);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("C:\\BBS\\DOOR.SYS"), std::string::npos) << shown.out;

  // dacfg ends (the site is not saved); then the tool writes.
  ASSERT_TRUE(LeaveWithoutSaving(term));
  ASSERT_EQ(term.WaitForExit(), 0);

  const Outcome set = Tool({"set", "node", "2", "xmodem_send", "dsz port 2 sx %1"}, dir);
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const std::optional<std::string> nodes = ReadFile(term.File("Node.cfg"));
  ASSERT_TRUE(nodes);
  ASSERT_EQ(nodes->size(), 2u * 294);
  EXPECT_EQ(nodes->substr(294, 84), std::string(42, '\0') + test::Counted("dsz port 2 sx %1", 40));
}

// Whether another program could lock the file exclusively, or shared, now.
bool CanLock(const std::string& path, int operation) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, operation | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

// Both files exist before dacfg starts: it holds both from start-up, before
// the Node Setup screen has opened "Node.cfg", and lets them go at its end.
TEST(ToolBesideDacfg, DacfgHoldsBothFilesFromStartUpAndOnlyAWriterIsStopped) {
  const std::string site = test::SiteRecordBytes("Lantern Street", "Mira", "Osgun", "YES");
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen(
      {}, {{"DA.CFG", site}, {"node.cfg", test::Counted("DOOR.SYS", 40) + std::string(252, ' ')}}));
  for (const char* name : {"DA.CFG", "node.cfg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CanLock(term.File(name), LOCK_EX));
    EXPECT_TRUE(CanLock(term.File(name), LOCK_SH)) << "a door that reads is never stopped";
  }
  const Outcome refused = Tool({"set", "node", "1", "xmodem_send", "sx"}, term.dir().path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("DA.CFG is in use"), std::string::npos) << refused.err;
  const Outcome shown = Tool({"show"}, term.dir().path());
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("\"Lantern Street\"  length 14"), std::string::npos) << shown.out;

  ASSERT_TRUE(ChooseExit(term));
  ASSERT_EQ(term.WaitForExit(), 0);
  for (const char* name : {"DA.CFG", "node.cfg"}) {
    EXPECT_TRUE(CanLock(term.File(name), LOCK_EX)) << name << " still held";
  }
  EXPECT_EQ(ReadFile(term.File("DA.CFG")), site);
}

}  // namespace
}  // namespace dacfg::e2e
