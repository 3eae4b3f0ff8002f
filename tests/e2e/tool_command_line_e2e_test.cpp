// dacfg-tool's command line as a script meets it: --version and --help on
// the tool and every command, usage errors with status 2, and file failures
// named with the program's message and code. No case leaves a file behind
// that it should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"

#ifndef DACFG_TOOL_BINARY
#error "DACFG_TOOL_BINARY must be defined by the build"
#endif
#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

Outcome Tool(const std::vector<std::string>& arguments, const std::string& cwd,
             const std::optional<std::string>& input = std::nullopt) {
  std::vector<std::string> argv = {DACFG_TOOL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunWithoutTerminal(argv, cwd, input);
}

std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const auto& a : args) shown += "[" + a + "]";
  return shown;
}

TEST(ToolCommandLine, VersionIsTheBuildsVersion) {
  TempDir dir;
  const Outcome o = Tool({"--version"}, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("dacfg-tool ") + DACFG_VERSION + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

TEST(ToolCommandLine, HelpOnTheToolAndEveryCommand) {
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> mentions;
  };
  const std::vector<Case> cases = {
      {{}, {"-C DIR", "--version", "show", "check", "export", "import", "set", "copy-node"}},
      {{"show"}, {}},
      {{"check"}, {}},
      {{"export"}, {}},
      {{"import"}, {"FILE"}},
      {{"set"}, {"site", "node"}},
      {{"set", "site"}, {"FIELD", "VALUE", "bbs_name", "upload_toggle"}},
      {{"set", "node"}, {"N", "FIELD", "VALUE", "drop_file", "zmodem_receive"}},
      {{"copy-node"}, {"FROM", "TO", "--drop-file PATTERN", "{n}"}},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--help", "-h"}) {
      std::vector<std::string> args = c.command;
      args.push_back(flag);
      SCOPED_TRACE(Shown(args));
      TempDir dir;
      const Outcome o = Tool(args, dir.path());
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.err, "");
      std::string usage = "Usage: dacfg-tool";
      for (const std::string& word : c.command) usage += " " + word;
      EXPECT_NE(o.out.find(usage + " [OPTIONS]"), std::string::npos) << o.out;
      for (const std::string& m : c.mentions) EXPECT_NE(o.out.find(m), std::string::npos) << m;
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
    }
  }
}

TEST(ToolCommandLine, UsageErrorsExitWithTwoAndTouchNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"set", "bogus"},
      {"--bogus", "show"},
      {"show", "extra"},
      {"-C"},
      {"import"},
      {"set"},
      {"set", "site"},
      {"set", "site", "bbs_name"},
      {"set", "site", "sysop_name", "Mira"},
      {"set", "node", "0", "drop_file", "x"},
      {"set", "node", "256", "drop_file", "x"},
      {"set", "node", "x", "drop_file", "x"},
      {"set", "node", "1", "dropfile", "x"},
      {"set", "node", "1", "drop_file"},
      {"copy-node", "1"},
      {"copy-node", "0", "2"},
      {"copy-node", "1", "5-3"},
      {"copy-node", "1", "2-256"},
      {"copy-node", "1", "2-"},
      {"copy-node", "1", "2", "--drop-file"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(Shown(args));
    TempDir dir;
    const Outcome o = Tool(args, dir.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err, "");
    if (std::find(args.begin(), args.end(), "bogus") != args.end()) {
      EXPECT_NE(o.err.find("not expected: bogus"), std::string::npos) << o.err;
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

// A name that the program cannot open as a file: dacfg ends with "Path/File
// access error" (75) on it, and so does the tool, naming it.
TEST(ToolCommandLine, AFileFailureNamesTheFileWithTheProgramsMessageAndCode) {
  struct Case {
    std::string directory_named;
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {"Node.cfg", {"show"}},      {"node.CFG", {"export"}},
      {"Node.cfg", {"check"}},     {"Node.cfg", {"set", "node", "1", "drop_file", "x"}},
      {"da.cfg", {"show"}},        {"DA.CFG", {"set", "site", "bbs_name", "x"}},
      {"DA.CFG", {"import", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory_named + " " + Shown(c.command));
    TempDir dir;
    std::filesystem::create_directory(dir.File(c.directory_named));
    const Outcome o = Tool(c.command, dir.path(), std::string(R"({"site": null, "nodes": []})"));
    EXPECT_EQ(o.status, 75);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "dacfg-tool: " + c.directory_named + ": Path/File access error\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{c.directory_named});
  }
  // A -C directory that does not exist.
  TempDir dir;
  const Outcome o = Tool({"-C", dir.File("missing"), "show"}, dir.path());
  EXPECT_EQ(o.status, 76);
  EXPECT_EQ(o.err, "dacfg-tool: " + dir.File("missing") + ": Path not found\n");
}

TEST(ToolCommandLine, WorksOnTheFilesOfTheDirectoryGiven) {
  TempDir here;
  TempDir there;
  const Outcome set =
      Tool({"-C", there.path(), "set", "node", "3", "drop_file", "c:\\door.sys"}, here.path());
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(FilesIn(here.path()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(there.path()), std::vector<std::string>{"Node.cfg"});
  const Outcome exported = Tool({"-C", there.path(), "export"}, here.path());
  EXPECT_EQ(exported.status, 0);
  EXPECT_NE(exported.out.find(R"("drop_file": "C:\\DOOR.SYS")"), std::string::npos) << exported.out;
  // Importing it elsewhere from standard input gives the same bytes.
  TempDir copy;
  const Outcome imported = Tool({"import", "-"}, copy.path(), exported.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadFile(copy.File("Node.cfg")), ReadFile(there.File("Node.cfg")));
}

}  // namespace
}  // namespace dacfg::e2e
