// SPDX-License-Identifier: MIT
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
#include "e2e/run_tool.hpp"

#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif
#ifndef DACFG_SOURCE_DIR
#error "DACFG_SOURCE_DIR must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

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
      {"copy-node", "1", "2", "--set", "dropfile=x"},
      {"copy-node", "1", "2", "--set", "drop_file"},
      {"copy-node", "1", "2", "--set", "drop_file=a{n}", "--drop-file", "b{n}"},
      {"copy-node", "1", "2", "--set", "xmodem_send=a", "--set", "xmodem_send=b"},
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

// A range error says what is allowed.
TEST(ToolCommandLine, RangeErrorsSayWhatIsAllowed) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"set", "node", "0", "drop_file", "x"}, "N: 0 is not a node: N is a node 1 to 255\n"},
      {{"copy-node", "256", "2"}, "FROM: 256 is not a node: FROM is a node 1 to 255\n"},
      {{"copy-node", "1", "5-3"},
       "TO: 5-3 is neither a node nor a range: TO is a node 1 to 255 or a range A-B with 1 <= A "
       "<= B <= 255\n"},
  };
  for (const auto& [args, message] : cases) {
    TempDir dir;
    const Outcome o = Tool(args, dir.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.substr(0, o.err.find("Run with")), message) << Shown(args);
  }
}

// An import file that cannot be a document is refused, status 1, with
// nothing written: a directory, an endless input, a number no record holds,
// anything after the document.
TEST(ToolCommandLine, ImportRefusesWhatIsNoDocument) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
    std::string message;
  };
  TempDir dir;
  std::filesystem::create_directory(dir.File("door.json"));
  const std::vector<Case> cases = {
      {{"import", dir.File("door.json")},
       std::nullopt,
       "dacfg-tool: import: cannot read " + dir.File("door.json") +
           ": it is a directory; nothing written\n"},
      {{"import", "/dev/zero"}, std::nullopt, "larger than 2097152 bytes"},
      {{"import", "-"},
       std::string(R"({"nodes": [{"node": 1e999}]})"),
       "line 1, column 21: a number out of range"},
      {{"import", "-"},
       std::string("{\"site\": null}\0x", 16),
       "line 1, column 15: a NUL byte after the document"},
      {{"import", "--replace", "-"},
       std::string(R"({"site": null})"),
       "the document must give \"site\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Outcome o = Tool(c.args, dir.path(), c.input);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"door.json"});
  }
}

// Arguments, keys of a document and names from outside are quoted in the
// messages with their control bytes as \xNN: none reaches the terminal.
TEST(ToolCommandLine, MessagesNeverCarryControlBytes) {
  const std::string hostile = "\x1b]0;owned\x07\x1b[2J\xC2\x9B";
  const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J\\xC2\\x9B";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
    bool named;  // the message quotes the hostile text
  };
  const std::vector<Case> cases = {
      {{hostile}, std::nullopt, true},
      {{"set", "node", "1", hostile, "x"}, std::nullopt, true},
      {{"copy-node", "1", hostile}, std::nullopt, false},
      {{"-C", "/nonexistent/" + hostile, "show"}, std::nullopt, true},
      {{"import", "/nonexistent/" + hostile}, std::nullopt, true},
      {{"import", "-"},
       R"({"site": null, "nodes": [{"node": 1, ")" + hostile + R"(": 1}]})",
       false},
      {{"import", "-"},
       R"({"site": null, "nodes": [{"node": 1, "\u001b]0;owned\u0007\u001b[2J\u009b": 1}]})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    TempDir dir;
    const Outcome o = Tool(c.args, dir.path(), c.input);
    EXPECT_NE(o.status, 0);
    if (c.named) {
      EXPECT_NE(o.err.find(shown), std::string::npos) << o.err;
    }
    for (const char raw : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(o.err.find(raw), std::string::npos) << o.err;
      EXPECT_EQ(o.out.find(raw), std::string::npos) << o.out;
    }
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

// The README's restore: a committed export put back with import --replace
// exports as it was, byte for byte, though nodes and values came since.
TEST(ToolCommandLine, ImportReplacePutsACommittedExportBackExactly) {
  TempDir door;
  ASSERT_EQ(Tool({"set", "node", "1", "drop_file", "C:\\BBS\\NODE1\\DOOR.SYS"}, door.path()).status,
            0);
  ASSERT_EQ(Tool({"copy-node", "1", "2-4", "--drop-file", "C:\\BBS\\NODE{n}\\DOOR.SYS", "--set",
                  "zmodem_send=dsz port {n} sz %1"},
                 door.path())
                .status,
            0);
  const std::string committed = Tool({"export"}, door.path()).out;
  ASSERT_NE(committed.find("\"zmodem_send\": \"dsz port 4 sz %1\""), std::string::npos)
      << committed;
  // Later edits: a new node, a changed value, a site record.
  ASSERT_EQ(Tool({"copy-node", "1", "9", "--drop-file", "X"}, door.path()).status, 0);
  ASSERT_EQ(Tool({"set", "node", "2", "xmodem_send", "sx"}, door.path()).status, 0);
  ASSERT_EQ(Tool({"set", "site", "bbs_name", "Lantern"}, door.path()).status, 0);
  const Outcome merged = Tool({"import", "-"}, door.path(), committed);
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(Tool({"export"}, door.path()).out, committed) << "a merge keeps what came since";
  const Outcome replaced = Tool({"import", "--replace", "-"}, door.path(), committed);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(Tool({"export"}, door.path()).out, committed);
  EXPECT_EQ(ReadFile(door.File("Node.cfg")).value_or("").size(), 4u * 294);
  EXPECT_EQ(ReadFile(door.File("DA.CFG")), std::nullopt) << "no DA.CFG, as committed";
  EXPECT_TRUE(ReadFile(door.File("DA.CFG.bak")).has_value()) << "the one removed is kept";
}

// The words of a help text's section: the first word of each line under
// `heading` that is indented by two blanks.
std::vector<std::string> SectionWords(const std::string& help, const std::string& heading) {
  std::vector<std::string> words;
  std::size_t at = help.find("\n" + heading + ":\n");
  if (at == std::string::npos) return words;
  at = help.find('\n', at + 1) + 1;
  while (at < help.size() && help.compare(at, 2, "  ") == 0) {
    const std::size_t start = help.find_first_not_of(' ', at);
    const std::size_t end = help.find_first_of(" \n", start);
    if (start - at == 2) words.push_back(help.substr(start, end - start));
    at = help.find('\n', at) + 1;
  }
  return words;
}

// The choices of a positional, listed as "TEXT:{a,b,c}".
std::vector<std::string> Choices(const std::string& help) {
  std::vector<std::string> choices;
  const std::size_t open = help.find(":{");
  const std::size_t close = help.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string list = help.substr(open + 2, close - open - 2) + ",";
  for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
       at = comma + 1) {
    choices.push_back(list.substr(at, comma - at));
  }
  return choices;
}

// The manual page describes what --help lists: every command, option and
// field, and nothing that the tool does not take.
TEST(ToolCommandLine, TheManualPageNamesWhatTheHelpLists) {
  const std::optional<std::string> page = ReadFile(DACFG_SOURCE_DIR "/man/dacfg-tool.1");
  ASSERT_TRUE(page);
  TempDir dir;
  const Outcome top = Tool({"--help"}, dir.path());
  const std::vector<std::string> commands = SectionWords(top.out, "Subcommands");
  EXPECT_EQ(commands, (std::vector<std::string>{"show", "check", "export", "import", "set",
                                                "copy-node", "schema"}));
  for (const std::string& c : commands) {
    EXPECT_NE(page->find("\n.Cm " + c), std::string::npos) << c;
  }
  for (const std::string& c :
       SectionWords(Tool({"set", "--help"}, dir.path()).out, "Subcommands")) {
    EXPECT_NE(page->find("\n.Cm set " + c + "\n"), std::string::npos) << "set " << c;
  }
  const std::vector<std::string> site = Choices(Tool({"set", "site", "--help"}, dir.path()).out);
  const std::vector<std::string> node = Choices(Tool({"set", "node", "--help"}, dir.path()).out);
  EXPECT_EQ(site.size(), 4u);
  EXPECT_EQ(node.size(), 7u);
  for (const auto& fields : {site, node}) {
    for (const std::string& f : fields) {
      EXPECT_NE(page->find("\n.Cm " + f + " "), std::string::npos) << f;  // " ," or " ."
      EXPECT_NE(page->find("\"" + f + "\": ..."), std::string::npos) << f << " in the JSON form";
    }
  }
  // Options: the help's spelling and the page's mdoc for it.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> options = {
      {{}, {"-h,--help", "--version", "-C", "--wait", "--no-backup"}},
      {{"copy-node"}, {"-h,--help", "--drop-file", "--set"}},
      {{"import"}, {"-h,--help", "--replace"}},
  };
  for (const auto& [command, expected] : options) {
    std::vector<std::string> args = command;
    args.push_back("--help");
    EXPECT_EQ(SectionWords(Tool(args, dir.path()).out, "Options"), expected) << Shown(args);
  }
  for (const char* mdoc :
       {"\n.Fl h | \\-help\n", "\n.Fl \\-version\n", "\n.It Fl C Ar dir\n",
        "\n.Op Fl \\-drop-file Ar pattern\n", "\n.Op Fl \\-set Ar field Ns = Ns Ar pattern\n",
        "\n.Op Fl \\-replace\n", "\n.It Fl \\-wait Ar seconds\n", "\n.It Fl \\-no-backup\n"}) {
    EXPECT_NE(page->find(mdoc), std::string::npos) << mdoc;
  }
  // The exit statuses of the help's footer are the page's.
  EXPECT_NE(top.out.find("2 usage error"), std::string::npos);
  for (const char* status : {"\n.It 0\n", "\n.It 1\n", "\n.It 2\n", "\n.It 52 to 76\n"}) {
    EXPECT_NE(page->find(status), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace dacfg::e2e
