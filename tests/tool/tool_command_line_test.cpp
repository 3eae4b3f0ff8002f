// SPDX-License-Identifier: MIT
// dacfg-tool's command line: what a few lines ask for, and every help
// written from the declarations fitting an 80-column screen.
#include "tool/tool_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/tool_command_table.hpp"

namespace dacfg::tool {
namespace {

// Checks how argument lists become requests and how wide the help texts are. Read puts the program
// name in front, builds a null-terminated argv that points into its own strings, and passes a
// fixed version text to ReadCommandLine. The tests then look at the CommandLine that comes back: a
// request when a command is to run, otherwise the text and status to end with. ExpectFits measures
// a help text line by line.
CommandLine Read(std::vector<std::string> args) {
  args.insert(args.begin(), "dacfg-tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(args.size()), argv.data(), "dacfg-tool 9");
}

// Lengths are counted in bytes without the line end, so a line of 80 passes and one of 81 fails.
void ExpectFits(const std::string& help, const std::string& what) {
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << what << ": " << help.substr(start, end - start);
  }
  // After the loop start lies just past the last line end. It equals the size only if no text
  // follows that line end.
  EXPECT_EQ(start, help.size()) << what << ": ends with a line end";
}

TEST(ReadCommandLine, EveryHelpFitsEightyColumns) {
  ExpectFits(ToolHelp(), "the tool");
  for (const CommandDeclaration& c : Commands()) ExpectFits(CommandHelp(c), c.name);
  for (const char* group : {"get", "set"}) ExpectFits(GroupHelp(group), group);
}

TEST(ReadCommandLine, CopyNodeTakesItsOptionsAnywhereAndAColonIsNoSeparator) {
  // Both spellings of an option, separate and with '=', must give the same request. The value of
  // --set is split at its first '=' alone, so the colon and the second '=' stay in the one
  // pattern, "a:xmodem_send=b".
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"copy-node", "1", "2-32", "--set", "zmodem_send=a:xmodem_send=b", "--drop-file",
            "X{n}"},
           {"copy-node", "--drop-file=X{n}", "1", "--set=zmodem_send=a:xmodem_send=b", "2-32"}}) {
    const CommandLine line = Read(args);
    ASSERT_TRUE(line.request) << line.err;
    const ToolRequest& r = *line.request;
    EXPECT_EQ(r.command, Command::kCopyNode);
    EXPECT_EQ(r.node, 1);
    EXPECT_EQ(r.to.first, 2);
    EXPECT_EQ(r.to.last, 32);
    ASSERT_EQ(r.patterns.size(), 2u);
    // The order of the patterns is not part of what is tested, so the drop file's is looked up
    // first and the other index follows from it.
    const bool drop_first = r.patterns[0].field == NodeField::kDropFile;
    const FieldPattern& drop = r.patterns[drop_first ? 0 : 1];
    const FieldPattern& set = r.patterns[drop_first ? 1 : 0];
    EXPECT_EQ(drop.field, NodeField::kDropFile);
    EXPECT_EQ(drop.pattern, "X{n}");
    EXPECT_EQ(set.field, NodeField::kZmodemSend);
    EXPECT_EQ(set.pattern, "a:xmodem_send=b");
  }
}

TEST(ReadCommandLine, WhatAFewLinesAskFor) {
  // Options stand before the command here, and "--" ends them, so that "-x" is taken as the value
  // and not as an option.
  CommandLine line = Read({"-C", "/srv/door", "--wait=0", "--no-backup", "set", "node", "7",
                           "xmodem_send", "--", "-x"});
  ASSERT_TRUE(line.request) << line.err;
  EXPECT_EQ(line.request->directory, "/srv/door");
  EXPECT_EQ(line.request->wait_seconds, 0);
  EXPECT_FALSE(line.request->keep_backups);
  EXPECT_EQ(line.request->command, Command::kSetNode);
  EXPECT_EQ(line.request->node, 7);
  EXPECT_EQ(line.request->node_field, NodeField::kXmodemSend);
  EXPECT_EQ(line.request->value, "-x");
  EXPECT_EQ(line.request->control, ControlBytes::kRefused);

  // An option may also stand between the field and its value; without it control bytes are
  // refused, as the request above shows.
  line = Read({"set", "site", "bbs_name", "--allow-control", "x"});
  ASSERT_TRUE(line.request) << line.err;
  EXPECT_EQ(line.request->control, ControlBytes::kAllowed);

  line = Read({"show", "3-9"});
  ASSERT_TRUE(line.request && line.request->nodes) << line.err;
  EXPECT_EQ(line.request->nodes->first, 3);
  EXPECT_EQ(line.request->nodes->last, 9);

  line = Read({"get", "node", "255", "drop_file"});
  ASSERT_TRUE(line.request) << line.err;
  EXPECT_EQ(line.request->command, Command::kGetNode);
  EXPECT_EQ(line.request->node, 255);

  // Asking for the version leaves no request to run: the text passed by Read comes out with a line
  // end and a good status.
  line = Read({"--version"});
  EXPECT_FALSE(line.request);
  EXPECT_EQ(line.out, "dacfg-tool 9\n");
  EXPECT_EQ(line.status, kStatusOk);
}

}  // namespace
}  // namespace dacfg::tool
