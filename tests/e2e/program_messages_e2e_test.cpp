// SPDX-License-Identifier: MIT
// One message form for both programs, one case per kind of message: the
// program's name first; a usage error (status 2) says what is wrong, the
// usage and which --help to read; a document's fault is FILE:LINE:COLUMN
// (<stdin> for standard input); every other refusal or failure is status 1
// with one line that names what it is about. None of them writes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"
#include "e2e/run_tool.hpp"

#ifndef DACFG_BINARY
#error "DACFG_BINARY must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

struct Case {
  const char* kind;
  std::vector<std::string> argv;  // the program first
  // Text for standard input, set in the cases that import "-" and left out in the others.
  std::optional<std::string> input;
  int status;
  std::string err;  // all of standard error; "@DIR@" stands for the test's directory
};

// Puts `dir` in place of each marker: with /tmp/t, "@DIR@/missing" becomes "/tmp/t/missing". The 5
// is the length of the marker. The search restarts at the beginning after each replacement, so
// `dir` must not contain the marker itself or the loop would not end. `text` is a copy, which
// leaves the case as it was.
std::string InDirectory(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

TEST(ProgramMessages, OneFormForEveryKindOfMessageOfBothPrograms) {
  const std::string dacfg = DACFG_BINARY;
  const std::string tool = DACFG_TOOL_BINARY;
  // The fixed tail of every usage error of dacfg. Each case adds it to its own first line, so a
  // change to the usage text is made here once.
  const std::string dacfg_usage =
      "Usage: dacfg [-C DIR] [--charset=NAME] [--door --drop-file=FILE ...]\n"
      "Try 'dacfg --help'.\n";
  const std::string tool_usage =
      "Usage: dacfg-tool [-C DIR] [--wait SECONDS] [--no-backup] COMMAND [ARGUMENTS]\n"
      "Try 'dacfg-tool --help'.\n";
  // Once the command is known, its own usage follows the error instead of the general one of the
  // tool.
  const std::string set_node_usage =
      "Usage: dacfg-tool [OPTIONS] set node N FIELD VALUE [--allow-control]\n"
      "Try 'dacfg-tool set node --help'.\n";
  const std::vector<Case> cases = {
      {"dacfg: an unknown option",
       {dacfg, "--bogus"},
       std::nullopt,
       2,
       "dacfg: unknown option '--bogus'\n" + dacfg_usage},
      {"dacfg: an abbreviated option",
       {dacfg, "--vers"},
       std::nullopt,
       2,
       "dacfg: unknown option '--vers' (options are written in full: --version)\n" + dacfg_usage},
      {"dacfg: an option's bad value",
       {dacfg, "--charset=latin1"},
       std::nullopt,
       2,
       "dacfg: unknown character set 'latin1' (utf-8, cp437 or ascii)\n" + dacfg_usage},
      {"dacfg: an operand",
       {dacfg, "config"},
       std::nullopt,
       2,
       "dacfg: unexpected argument 'config'\n" + dacfg_usage},
      {"dacfg: a -C directory that is not there (found before the terminal is asked for)",
       {dacfg, "-C", "@DIR@/missing"},
       std::nullopt,
       1,
       "dacfg: -C @DIR@/missing: No such file or directory\n"},
      {"dacfg: no terminal",
       {dacfg},
       std::nullopt,
       1,
       "dacfg: standard input and output must be a terminal: over SSH, ssh -t; from a BBS, "
       "dacfg --door\n"},
      {"tool: an unknown command",
       {tool, "bogus"},
       std::nullopt,
       2,
       "dacfg-tool: unknown command 'bogus'\n" + tool_usage},
      {"tool: an abbreviated option",
       {tool, "--versio"},
       std::nullopt,
       2,
       "dacfg-tool: unknown option '--versio' (options are written in full: --version)\n" +
           tool_usage},
      {"tool: an option's bad value",
       {tool, "--wait", "abc", "show"},
       std::nullopt,
       2,
       "dacfg-tool: --wait 'abc': SECONDS is a whole number 0 to 86400\n" + tool_usage},
      {"tool: a command's bad operand",
       {tool, "set", "node", "256", "x", "y"},
       std::nullopt,
       2,
       "dacfg-tool: set node: '256' is not a node: N is a node 1 to 255\n" + set_node_usage},
      {"tool: a missing operand",
       {tool, "set", "node", "1", "drop_file"},
       std::nullopt,
       2,
       "dacfg-tool: set node: VALUE is missing\n" + set_node_usage},
      {"tool: a document's fault in a file",
       {tool, "import", "door.json"},
       std::nullopt,
       1,
       "dacfg-tool: door.json:2:21: node 256: a node is 1 to 255; nothing written\n"},
      {"tool: a document's fault on standard input",
       {tool, "import", "-"},
       "{\"site\": null,\n \"nodes\": [{\"node\": 1, \"dropfile\": \"x\"}]}",
       1,
       "dacfg-tool: <stdin>:2:24: node 1: dropfile: unknown key (a node object holds node and "
       "the seven node fields); nothing written\n"},
      {"tool: a document read from the -C directory",
       {tool, "-C", "@DIR@", "import", "door.json"},
       std::nullopt,
       1,
       "dacfg-tool: @DIR@/door.json:2:21: node 256: a node is 1 to 255; nothing written\n"},
      {"tool: a relative document is looked for in the -C directory, not here",
       {tool, "-C", "empty", "import", "door.json"},
       std::nullopt,
       1,
       "dacfg-tool: empty/door.json: cannot be read: No such file or directory; nothing "
       "written\n"},
      {"tool: a document that is not JSON",
       {tool, "import", "-"},
       "{\"site\": {\"bbs_name\": \"x\"}\n \"nodes\": []}",
       1,
       "dacfg-tool: <stdin>:2:2: ',' or '}' was expected; nothing written\n"},
      {"tool: a value refused",
       {tool, "set", "node", "1", "zmodem_send", "a§b"},
       std::nullopt,
       1,
       "dacfg-tool: node 1 zmodem_send: character 2, \"§\", is stored as byte 21 (NAK), "
       "which the door takes for a control; nothing written (--allow-control stores it)\n"},
      {"tool: a file failure",
       {tool, "-C", "@DIR@/Node.cfg.d", "show"},
       std::nullopt,
       1,
       "dacfg-tool: Node.cfg: Path/File access error\n"},
      {"tool: a -C directory that is not there",
       {tool, "-C", "@DIR@/missing", "show"},
       std::nullopt,
       1,
       "dacfg-tool: -C @DIR@/missing: No such file or directory\n"},
      {"tool: check where neither file is",
       {tool, "-C", "@DIR@/empty", "check"},
       std::nullopt,
       1,
       "dacfg-tool: check: neither DA.CFG nor Node.cfg is in @DIR@/empty: is it the door's "
       "directory? (dacfg makes DA.CFG at its first run)\n"},
  };
  // Each case runs in a new directory with the same contents, so the cases don't depend on their
  // order and a file left by one can't affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    // The value 256 starts at column 21 of the second line, which is the 2:21 in the expected
    // messages. The leading blank of that line counts as column 1.
    WriteFile(dir.File("door.json"), "{\"site\": null,\n \"nodes\": [{\"node\": 256}]}");
    // Here Node.cfg is itself a directory, so using it as a file fails whoever runs the test.
    // Permission bits would not stop root.
    std::filesystem::create_directories(dir.File("Node.cfg.d/Node.cfg"));
    // Serves two kinds of case: a directory with neither configuration file for check, and one
    // without door.json for the relative import. That import would find the door.json one level up
    // if -C were ignored.
    std::filesystem::create_directory(dir.File("empty"));
    std::vector<std::string> argv;
    // The path of the directory is known only now, so the markers in the arguments are replaced
    // here, and those in the expected text at the comparison below.
    for (const std::string& a : c.argv) argv.push_back(InDirectory(a, dir.path()));
    // Taken after the files above are made, so that the comparison at the end sees only what the
    // program did.
    const auto before = test::DirectoryContents(dir.path());
    // The cases that name door.json or "empty" without a path rely on the program running in this
    // directory.
    const Outcome o = RunWithoutTerminal(argv, dir.path(), c.input);
    EXPECT_EQ(o.status, c.status);
    // Messages belong on standard error alone. Text on standard output would end up in the data of
    // a caller that pipes it.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, InDirectory(c.err, dir.path()));
    EXPECT_EQ(test::DirectoryContents(dir.path()), before) << "nothing written";
  }
}

}  // namespace
}  // namespace dacfg::e2e
