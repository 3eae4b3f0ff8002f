// dacfg-tool beside the running full-screen program: while dacfg runs in a
// directory the tool reads its files but refuses to write them, and writes
// again once dacfg has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"

#ifndef DACFG_TOOL_BINARY
#error "DACFG_TOOL_BINARY must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

Outcome Tool(const std::vector<std::string>& arguments, const std::string& cwd,
             const std::optional<std::string>& input = std::nullopt) {
  std::vector<std::string> argv = {DACFG_TOOL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunWithoutTerminal(argv, cwd, input);
}

// One counted text field of 40 bytes: little-endian length, the text
// blank-filled.
std::string Field(int length, const std::string& text) {
  std::string out;
  out.push_back(static_cast<char>(length & 0xFF));
  out.push_back(static_cast<char>(length >> 8));
  out += text + std::string(40 - text.size(), ' ');
  return out;
}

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
    EXPECT_NE(o.err.find("dacfg is running in this directory"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn(dir), files) << "no file created";
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(ReadFile(dir + "/" + files[i]), before[i]) << files[i] << " changed";
    }
  }
}

TEST(ToolBesideDacfg, WritesAreRefusedWhileDacfgRunsAndReadingGoesOn) {
  TempDir dir;
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = dir.path()}));
  ASSERT_TRUE(term.WaitForText(22, 28, "Setup configuration file"));
  // dacfg has created "DA.CFG" and holds it; "Node.cfg" does not exist yet.
  ASSERT_EQ(FilesIn(dir.path()), std::vector<std::string>{"DA.CFG"});
  ExpectEveryWriteRefused(dir.path(), {"DA.CFG"});

  // On the Node Setup screen, with "Node.cfg" open too and node 1 edited.
  term.Send(keys::kRight);
  ASSERT_TRUE(term.WaitForText(22, 35, "Setup Nodes"));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText(6, 33, " Node 1 Setup "));
  term.Send("\rc:\\bbs\\door.sys\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS"));
  ExpectEveryWriteRefused(dir.path(), {"DA.CFG", "Node.cfg"});

  // Reading is allowed, and sees what the screen has written.
  const Outcome exported = Tool({"export"}, dir.path());
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(R"("drop_file": "C:\\BBS\\DOOR.SYS")"), std::string::npos)
      << exported.out;
  EXPECT_EQ(Tool({"check"}, dir.path()).status, 0);
  const Outcome shown = Tool({"show"}, dir.path());
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("C:\\BBS\\DOOR.SYS"), std::string::npos) << shown.out;

  // dacfg ends (the site is not saved); then the tool writes.
  term.Send(keys::kEscape);
  ASSERT_TRUE(term.WaitForText(22, 28, "Setup configuration file"));
  term.Send(keys::kLeft);
  ASSERT_TRUE(term.WaitForText(22, 28, "Exit and Save config file"));
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText(6, 28, "Save configuration (Y/N)"));
  term.Send("n");
  ASSERT_EQ(term.WaitForExit(), 0);

  const Outcome set = Tool({"set", "node", "2", "xmodem_send", "dsz port 2 sx %1"}, dir.path());
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const std::optional<std::string> nodes = ReadFile(dir.File("Node.cfg"));
  ASSERT_TRUE(nodes);
  ASSERT_EQ(nodes->size(), 2u * 294);
  EXPECT_EQ(nodes->substr(294, 84), std::string(42, '\0') + Field(16, "dsz port 2 sx %1"));
}

}  // namespace
}  // namespace dacfg::e2e
