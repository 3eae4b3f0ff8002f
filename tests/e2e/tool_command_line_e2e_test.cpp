// SPDX-License-Identifier: MIT
// dacfg-tool's command line as a script meets it: --version and --help on
// the tool and every command, usage errors with status 2, and file failures
// named with the program's message, status 1. No case leaves a file behind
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

// Puts each argument in brackets so that a failed case can be read exactly: {"set", "site"} shows
// as [set][site], an argument holding blanks stays visibly one, and an empty command line gives an
// empty string.
std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const auto& a : args) shown += "[" + a + "]";
  return shown;
}

// Runs in an empty scratch directory, so the closing FilesIn check proves that asking for the
// version creates nothing there.
TEST(ToolCommandLine, VersionIsTheBuildsVersion) {
  TempDir dir;
  const Outcome o = Tool({"--version"}, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("dacfg-tool ") + DACFG_VERSION + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

// Every line of a help at most this wide: an 80 x 25 BBS or SSH screen.
constexpr std::size_t kScreenWidth = 80;

// Each case runs twice, once with --help and once with -h, and both spellings must meet the same
// expectations. The usage must open the output, the mentions may stand anywhere in it, and no line
// may outgrow kScreenWidth.
TEST(ToolCommandLine, HelpOnTheToolAndEveryCommand) {
  struct Case {
    std::vector<std::string> command;
    std::string usage;
    std::vector<std::string> mentions;
  };
  // The entry with an empty command is the tool itself, with only the flag as its argument. A
  // command without mentions is checked for its usage, its status and its line widths alone.
  const std::vector<Case> cases = {
      {{},
       "Usage: dacfg-tool [-C DIR]",
       {"-C DIR", "--version", "show", "check", "get", "export", "import", "set", "copy-node"}},
      {{"show"}, "Usage: dacfg-tool [OPTIONS] show [N | A-B]", {}},
      {{"check"}, "Usage: dacfg-tool [OPTIONS] check", {"warning"}},
      {{"get"}, "Usage: dacfg-tool [OPTIONS] get site FIELD", {"get node N FIELD"}},
      {{"get", "site"}, "Usage: dacfg-tool [OPTIONS] get site FIELD", {"bbs_name"}},
      {{"get", "node"}, "Usage: dacfg-tool [OPTIONS] get node N FIELD", {"zmodem_receive"}},
      {{"export"}, "Usage: dacfg-tool [OPTIONS] export", {}},
      {{"import"}, "Usage: dacfg-tool [OPTIONS] import [--replace] FILE", {"FILE:LINE:COLUMN"}},
      {{"set"}, "Usage: dacfg-tool [OPTIONS] set site FIELD VALUE", {"set node N FIELD VALUE"}},
      {{"set", "site"},
       "Usage: dacfg-tool [OPTIONS] set site FIELD VALUE",
       {"bbs_name", "upload_toggle", "--allow-control"}},
      {{"set", "node"},
       "Usage: dacfg-tool [OPTIONS] set node N FIELD VALUE",
       {"drop_file", "zmodem_receive", "--allow-control"}},
      // --set repeats; a colon in its pattern is no separator.
      {{"copy-node"},
       "Usage: dacfg-tool [OPTIONS] copy-node FROM TO",
       {"--drop-file PATTERN", "{n}", "[--set FIELD=PATTERN]...", "Repeat --set",
        "colons and = included", "keeps its own drop file"}},
      {{"schema"}, "Usage: dacfg-tool [OPTIONS] schema", {}},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--help", "-h"}) {
      std::vector<std::string> args = c.command;
      args.push_back(flag);
      SCOPED_TRACE(Shown(args));
      // A new directory for each run, so that a file left by one command cannot be blamed on the
      // next.
      TempDir dir;
      const Outcome o = Tool(args, dir.path());
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.err, "");
      // rfind with position 0 can match only at the start, so this is a prefix test: the usage has
      // to come first in the help, not merely somewhere in it.
      EXPECT_EQ(o.out.rfind(c.usage, 0), 0u) << o.out;
      for (const std::string& m : c.mentions) EXPECT_NE(o.out.find(m), std::string::npos) << m;
      std::size_t start = 0;
      // Walks the lines that end in a newline. In "ab\ncd\n" the first turn has start 0 and end 2,
      // a width of 2, and the next starts at 3, just past the newline. Text after the last newline
      // would not be measured.
      for (std::size_t end; (end = o.out.find('\n', start)) != std::string::npos; start = end + 1) {
        // The newline is not counted, so a line of exactly 80 bytes passes. The length is in
        // bytes, which for plain ASCII text equals the columns.
        EXPECT_LE(end - start, kScreenWidth) << o.out.substr(start, end - start);
      }
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
    }
  }
}

// Every case must end with status 2, an empty standard output and an explanation on standard
// error, and leave the directory empty. The directory starts empty too, so even a command line
// that is nearly right, such as a set with a good field and a node out of range, must be refused
// before a data file is created.
TEST(ToolCommandLine, UsageErrorsExitWithTwoAndTouchNothing) {
  // Several entries sit just outside a limit: nodes 0 and 256 around the range 1 to 255, the
  // reversed range 5-3, and the range 2- without its end. The last two give one field two
  // patterns, once through --set together with --drop-file and once through a repeated --set.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"set", "bogus"},
      {"get"},
      {"--bogus", "show"},
      {"show", "extra"},
      {"show", "1", "2"},
      {"show", "0"},
      {"-C"},
      {"--wait", "abc", "show"},
      {"--wait", "86401", "show"},
      {"--versio"},
      {"show", "-C", "x"},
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
      {"set", "node", "1", "drop_file", "-x"},
      {"get", "node", "1"},
      {"get", "site", "bbs"},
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
    // A script that captures standard output must not take an error text for data.
    EXPECT_EQ(o.out, "");
    // What is wrong, the usage, and which help to read.
    EXPECT_EQ(o.err.rfind("dacfg-tool: ", 0), 0u) << o.err;
    // The newline in front requires the usage to start a line of its own, below the message.
    EXPECT_NE(o.err.find("\nUsage: dacfg-tool "), std::string::npos) << o.err;
    // Searching from the end finds the last such hint, the one that should close the output.
    const std::size_t try_line = o.err.rfind("Try 'dacfg-tool ");
    // This has to come before the substr below. The hint found here is longer than ten characters,
    // so size() - 10 cannot wrap round; on a shorter text the unsigned subtraction would give a
    // huge position and substr would throw.
    ASSERT_NE(try_line, std::string::npos) << o.err;
    // The ten characters are the blank, --help, the closing quote, the full stop and the newline,
    // so nothing may follow the hint.
    EXPECT_EQ(o.err.substr(o.err.size() - 10), " --help'.\n") << o.err;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

// A range error says what is allowed.
TEST(ToolCommandLine, RangeErrorsSayWhatIsAllowed) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"set", "node", "0", "drop_file", "x"},
       "dacfg-tool: set node: '0' is not a node: N is a node 1 to 255\n"},
      {{"copy-node", "256", "2"},
       "dacfg-tool: copy-node: '256' is not a node: FROM is a node 1 to 255\n"},
      {{"copy-node", "1", "5-3"},
       "dacfg-tool: copy-node: '5-3' is neither a node nor a range: TO is a node 1 to 255 or a "
       "range A-B, A not above B\n"},
  };
  for (const auto& [args, message] : cases) {
    TempDir dir;
    const Outcome o = Tool(args, dir.path());
    EXPECT_EQ(o.status, 2);
    // Compares everything before the usage exactly, its final newline included. If the usage were
    // absent, find would return npos and the whole error text would be compared, which still fails
    // on any extra text.
    EXPECT_EQ(o.err.substr(0, o.err.find("Usage:")), message) << Shown(args);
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
  // One directory serves all the cases, because the first needs door.json there as a directory.
  // The file check in the loop therefore runs after each case, so a stray file is reported at the
  // first case that leaves one.
  TempDir dir;
  std::filesystem::create_directory(dir.File("door.json"));
  // The positions in the messages are line and column counted from 1. In the nodes document the
  // number 1e999 starts at column 21, and it is beyond what a double can hold. In the NUL case
  // {"site": null} fills columns 1 to 14, so the NUL stands at 15; the explicit length 16 keeps it
  // and the x after it, where a plain C string would end at the NUL.
  const std::vector<Case> cases = {
      {{"import", dir.File("door.json")},
       std::nullopt,
       "dacfg-tool: " + dir.File("door.json") +
           ": cannot be read: it is a directory; nothing written\n"},
      {{"import", "/dev/zero"}, std::nullopt, "dacfg-tool: /dev/zero: the document is larger"},
      {{"import", "-"},
       std::string(R"({"nodes": [{"node": 1e999}]})"),
       "dacfg-tool: <stdin>:1:21: a number out of range"},
      {{"import", "-"},
       std::string("{\"site\": null}\0x", 16),
       "dacfg-tool: <stdin>:1:15: a NUL byte after the document"},
      {{"import", "--replace", "-"},
       std::string(R"({"site": null})"),
       "dacfg-tool: <stdin>: import --replace needs \"site\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Outcome o = Tool(c.args, dir.path(), c.input);
    EXPECT_EQ(o.status, 1);
    // The expected messages are parts, not whole texts: the one for /dev/zero stops before the
    // limit is named. The check after this one looks for the promise that nothing was written in
    // all of them.
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"door.json"});
  }
}

// Arguments, keys of a document and names from outside are quoted in the
// messages with their control bytes as \xNN: none reaches the terminal.
TEST(ToolCommandLine, MessagesNeverCarryControlBytes) {
  // Two complete terminal sequences, one setting the window title and one clearing the screen,
  // then U+009B in UTF-8, the single-character form of ESC [.
  const std::string hostile = "\x1b]0;owned\x07\x1b[2J\xC2\x9B";
  // The same text as the messages must quote it: each control byte becomes a backslash, x and two
  // upper-case hex digits, both bytes of U+009B are written that way, and the printable characters
  // between them stay as they are.
  const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J\\xC2\\x9B";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
    // When false, the case asks only that no raw control byte comes out, and leaves open how the
    // message describes the argument.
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
    // Both streams are searched for single bytes, not whole sequences, so even a fragment of a
    // sequence fails. 0x9b is the second byte of U+009B in UTF-8.
    for (const char raw : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(o.err.find(raw), std::string::npos) << o.err;
      EXPECT_EQ(o.out.find(raw), std::string::npos) << o.out;
    }
  }
}

// A name that the program cannot open as a file: dacfg ends with "Path/File
// access error" (75) on it; the tool names it with that message, status 1.
TEST(ToolCommandLine, AFileFailureNamesTheFileAndMessageWithStatusOne) {
  struct Case {
    std::string directory_named;
    std::vector<std::string> command;
  };
  // The names differ in case on purpose: the message must repeat the name as it stands in the
  // directory, such as node.CFG, and not one fixed spelling.
  const std::vector<Case> cases = {
      {"Node.cfg", {"show"}},      {"node.CFG", {"export"}},
      {"Node.cfg", {"check"}},     {"Node.cfg", {"set", "node", "1", "drop_file", "x"}},
      {"da.cfg", {"show"}},        {"DA.CFG", {"set", "site", "bbs_name", "x"}},
      {"DA.CFG", {"import", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory_named + " " + Shown(c.command));
    TempDir dir;
    // A directory under the data file's name exists but cannot be opened as a file, which brings
    // about the failure without depending on permissions, and so also when the tests run as root.
    std::filesystem::create_directory(dir.File(c.directory_named));
    // The same input goes to every case, though only import - names standard input. It is a valid
    // document, so that import is stopped by the file and not by its parser.
    const Outcome o = Tool(c.command, dir.path(), std::string(R"({"site": null, "nodes": []})"));
    EXPECT_EQ(o.status, 1) << "the tool's status: no code of the door's table";
    EXPECT_EQ(o.out, "");
    // An exact comparison: one line, without the usage text that a status 2 error carries.
    EXPECT_EQ(o.err, "dacfg-tool: " + c.directory_named + ": Path/File access error\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{c.directory_named});
  }
}

// The tool runs in one directory and is pointed at another with -C. The first must stay empty and
// the second must gain the file, and the export must read it back from there.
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
  // The value was given in lower case and is exported in upper case. The raw string holds two
  // backslashes because JSON escapes each one; the value itself has one.
  EXPECT_NE(exported.out.find(R"("drop_file": "C:\\DOOR.SYS")"), std::string::npos) << exported.out;
  // Importing it elsewhere from standard input gives the same bytes.
  TempDir copy;
  const Outcome imported = Tool({"import", "-"}, copy.path(), exported.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  // ReadFile yields an empty optional for a missing file, and two of those would compare equal.
  // The check above that Node.cfg exists in the source directory rules that out.
  EXPECT_EQ(ReadFile(copy.File("Node.cfg")), ReadFile(there.File("Node.cfg")));
}

// The README's restore: a committed export put back with import --replace
// exports as it was, byte for byte, though nodes and values came since.
TEST(ToolCommandLine, ImportReplacePutsACommittedExportBackExactly) {
  TempDir door;
  // Node 1 has to exist first, as copy-node below takes it as its source. These steps use ASSERT
  // because the comparisons further down mean nothing without them.
  ASSERT_EQ(Tool({"set", "node", "1", "drop_file", "C:\\BBS\\NODE1\\DOOR.SYS"}, door.path()).status,
            0);
  // {n} becomes the number of each target node, so node 4 gets C:\BBS\NODE4\DOOR.SYS and "dsz port
  // 4 sz %1". The check on the export below looks for the latter, proving that the copy reached
  // the end of the range.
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
  // The plain import comes first, to show that merging is not enough: it succeeds, yet the export
  // still differs from the committed one. Only then does --replace have something left to undo.
  const Outcome merged = Tool({"import", "-"}, door.path(), committed);
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(Tool({"export"}, door.path()).out, committed) << "a merge keeps what came since";
  const Outcome replaced = Tool({"import", "--replace", "-"}, door.path(), committed);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(Tool({"export"}, door.path()).out, committed);
  // Four records of 294 bytes for nodes 1 to 4, 1176 bytes in all: node 9 must be gone from the
  // file and not just blanked. value_or turns a missing file into size 0, which fails the check
  // instead of reading an empty optional.
  EXPECT_EQ(ReadFile(door.File("Node.cfg")).value_or("").size(), 4u * 294);
  // nullopt means that no file is there; a DA.CFG emptied to zero bytes would read as an empty
  // string and fail.
  EXPECT_EQ(ReadFile(door.File("DA.CFG")), std::nullopt) << "no DA.CFG, as committed";
  EXPECT_TRUE(ReadFile(door.File("DA.CFG.bak")).has_value()) << "the one removed is kept";
}

// The terms of a help text's section: of each line under `heading` that is
// indented by two blanks, what comes before the next two blanks, and the
// words after them with the lines that continue them.
std::vector<std::pair<std::string, std::string>> Section(const std::string& help,
                                                         const std::string& heading) {
  std::vector<std::pair<std::string, std::string>> terms;
  std::size_t at = help.find(heading + ":\n");
  // A heading that is not found gives an empty list, not a failure, so callers have to check for
  // the terms or the count they expect.
  if (at == std::string::npos) return terms;
  at = help.find('\n', at) + 1;
  // The section ends at the first line not indented by two blanks, which may be an empty line or
  // the next heading.
  while (at < help.size() && help.compare(at, 2, "  ") == 0) {
    const std::size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    // A third blank marks a continuation line. Otherwise the term runs to the next double blank:
    // in "  FIELD  a, b" the gap is at 7, the term is the 5 characters from 2, and the words start
    // at 9. Single blanks do not split, so "--drop-file PATTERN" stays one term.
    if (line[2] != ' ') {
      const std::size_t gap = line.find("  ", 2);
      terms.emplace_back(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2),
                         "");
      // A term alone on its line keeps empty words here, and the continuation lines below it
      // supply them.
      if (gap != std::string::npos)
        terms.back().second = line.substr(line.find_first_not_of(' ', gap));
    } else if (!terms.empty()) {
      // Joins the wrapped lines with one blank, so that a list broken across lines reads as one
      // line to Fields.
      terms.back().second += " " + line.substr(line.find_first_not_of(' '));
    }
    at = end + 1;
  }
  return terms;
}

// Keeps the order of the help text, and repeats if there are any, so callers can compare the
// result with an exact list.
std::vector<std::string> Terms(const std::string& help, const std::string& heading) {
  std::vector<std::string> terms;
  for (const auto& [term, words] : Section(help, heading)) terms.push_back(term);
  return terms;
}

// The fields a command's FIELD takes, as its help lists them: "a, b or c".
std::vector<std::string> Fields(const std::string& help) {
  std::vector<std::string> fields;
  for (const auto& [term, words] : Section(help, "Arguments")) {
    if (term != "FIELD") continue;
    // The added separator lets the loop treat the last field like the others. "a, b or c" becomes
    // "a, b or c, ", then "a, b, c, " once the last " or " is replaced, and the loop cuts out a, b
    // and c.
    std::string list = words + ", ";
    const std::size_t last = list.rfind(" or ");
    if (last != std::string::npos) list.replace(last, 4, ", ");
    for (std::size_t at = 0, comma; (comma = list.find(", ", at)) != std::string::npos;
         at = comma + 2) {
      fields.push_back(list.substr(at, comma - at));
    }
  }
  return fields;
}

// The manual page describes what --help lists: every command, option and
// field, and nothing that the tool does not take.
TEST(ToolCommandLine, TheManualPageNamesWhatTheHelpLists) {
  const std::optional<std::string> page = ReadFile(DACFG_SOURCE_DIR "/man/dacfg-tool.1");
  // Stops here if the page cannot be read, since everything below dereferences it.
  ASSERT_TRUE(page);
  TempDir dir;
  const Outcome top = Tool({"--help"}, dir.path());
  std::vector<std::string> commands;
  // Cuts each term down to the command's name. For get and set the search for a blank starts at 4,
  // past the one after the first word, so "get site FIELD" gives "get site"; "show [N | A-B]" is
  // cut at its first blank and gives "show". A term without a blank is kept whole.
  for (const std::string& term : Terms(top.out, "Commands")) {
    commands.push_back(
        term.substr(0, term.find(' ', term.starts_with("get") || term.starts_with("set") ? 4 : 0)));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"show", "check", "get site", "get node", "export",
                                                "import", "set site", "set node", "copy-node",
                                                "schema", "door-password"}));
  for (const std::string& c : commands) {
    EXPECT_NE(page->find("\n.Cm " + c), std::string::npos) << c;
  }
  const std::vector<std::string> site = Fields(Tool({"set", "site", "--help"}, dir.path()).out);
  const std::vector<std::string> node = Fields(Tool({"set", "node", "--help"}, dir.path()).out);
  // The counts guard the comparisons below: if Fields found nothing in any help text, the empty
  // lists would be equal and the loops over them would check nothing.
  EXPECT_EQ(site.size(), 4u);
  EXPECT_EQ(node.size(), 7u);
  EXPECT_EQ(Fields(Tool({"get", "site", "--help"}, dir.path()).out), site);
  EXPECT_EQ(Fields(Tool({"get", "node", "--help"}, dir.path()).out), node);
  for (const auto& fields : {site, node}) {
    for (const std::string& f : fields) {
      EXPECT_NE(page->find("\n.Cm " + f + " "), std::string::npos) << f;  // " ," or " ."
      EXPECT_NE(page->find("\"" + f + "\": ..."), std::string::npos) << f << " in the JSON form";
    }
  }
  // Options: the help's spelling and the page's mdoc for it.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> options = {
      {{}, {"-C DIR", "--wait SECONDS", "--no-backup", "-h, --help", "--version"}},
      {{"copy-node"},
       {"--drop-file PATTERN", "--set FIELD=PATTERN", "--allow-control", "-h, --help"}},
      {{"set", "node"}, {"--allow-control", "-h, --help"}},
      {{"import"}, {"--replace", "-h, --help"}},
  };
  for (const auto& [command, expected] : options) {
    std::vector<std::string> args = command;
    args.push_back("--help");
    // Compares the whole list in order, so an option added to the help fails here until it is
    // entered above.
    EXPECT_EQ(Terms(Tool(args, dir.path()).out, "Options"), expected) << Shown(args);
  }
  // In the page each \\- is a backslash and a hyphen, roff's minus sign. The newlines at both ends
  // make each entry match a whole line, so a longer line that merely contains the text does not
  // count.
  for (const char* mdoc :
       {"\n.Fl h | \\-help\n", "\n.Fl \\-version\n", "\n.It Fl C Ar dir\n",
        "\n.Op Fl \\-drop-file Ar pattern\n", "\n.Op Fl \\-set Ar field Ns = Ns Ar pattern\n",
        "\n.Op Fl \\-replace\n", "\n.It Fl \\-wait Ar seconds\n", "\n.It Fl \\-no-backup\n",
        "\n.Op Fl \\-allow-control\n"}) {
    EXPECT_NE(page->find(mdoc), std::string::npos) << mdoc;
  }
  // The exit statuses of the help are the page's, and no others.
  EXPECT_NE(top.out.find("2 a usage error"), std::string::npos);
  const std::size_t exit_status = page->find("\n.Sh EXIT STATUS\n");
  ASSERT_NE(exit_status, std::string::npos) << "the page has an EXIT STATUS section";
  // Takes the text from this heading to the next one. The search starts one character on so as not
  // to find the same heading again; if this is the last section, the length is larger than what is
  // left and substr stops at the end of the page.
  const std::string statuses =
      page->substr(exit_status, page->find("\n.Sh ", exit_status + 1) - exit_status);
  for (const char* status : {"\n.It 0\n", "\n.It 1\n", "\n.It 2\n"}) {
    EXPECT_NE(statuses.find(status), std::string::npos) << status;
  }
  std::size_t items = 0;
  // Moving on by one character is enough to leave the current match, and it keeps the newline that
  // ends this line available as the start of the next match.
  for (std::size_t at = statuses.find("\n.It "); at != std::string::npos;
       at = statuses.find("\n.It ", at + 1)) {
    ++items;
  }
  // With 0, 1 and 2 each found above, a count of three leaves no room for another status.
  EXPECT_EQ(items, 3u) << statuses;
  EXPECT_EQ(statuses.find(".It 52"), std::string::npos) << "no code of the door's table";
  EXPECT_EQ(statuses.find(".It 99"), std::string::npos);
}

}  // namespace
}  // namespace dacfg::e2e
