// SPDX-License-Identifier: MIT
// The command line: -h/--help and --version answer on standard output, -C
// DIR works in DIR, any other argument is a usage error on standard error in
// three lines (what is wrong, the usage, which help to read); none of them
// takes over the terminal or leaves a file behind, with or without a
// terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"
#include "e2e/started_program.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif
#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

constexpr std::string_view kUsageStart =
    "Usage: dacfg [-C DIR] [--charset=NAME] [--door --drop-file=FILE ...]\n";

// Runs dacfg with these arguments, without a terminal.
Outcome RunDacfg(const std::vector<std::string>& arguments, const std::string& cwd) {
  std::vector<std::string> argv = {DACFG_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunWithoutTerminal(argv, cwd);
}

TEST(CommandLineE2eTest, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    TempDir dir;
    const Outcome o = RunDacfg({help}, dir.path());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, kUsageStart.size()), kUsageStart);
    EXPECT_NE(o.out.find("--version"), std::string::npos);
    EXPECT_NE(o.out.find("-C DIR"), std::string::npos);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommandLineE2eTest, VersionPrintsTheBuildsVersion) {
  TempDir dir;
  const Outcome o = RunDacfg({"--version"}, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("dacfg ") + DACFG_VERSION + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

TEST(CommandLineE2eTest, AnyOtherArgumentIsAUsageErrorOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {"-V"},
      {"-h", "-h"},
      {"-C"},
      {"--vers"},
      {"--do"},
      {"--bogus"},
      {"config"},
      {"--"},
      {""},
      {"--help", "extra"},
      {"--help", "--version"},
      {"--version=2"},
      {"-"},
      {"--version", "--"},
      {"--door", "extra"},
      {"--door", "--help"},
      {"--door=1"},
      {"--charset"},
      {"--charset="},
      {"--charset=latin1"},
      {"--charset", "UTF-8"},
      {"--charset=cp437", "extra"},
      {"--charset=ascii", "--help"},
      {"--charset=cp437", "--"},
      {"--door"},
      {"--door", "--charset=cp437"},
      {"--drop-file=DOOR.SYS"},
      {"--trusted-caller"},
      {"--telnet"},
      {"--door", "--trusted-caller", "--sysop-level=10"},
      {"--door", "--drop-file=DOOR.SYS", "--sysop-level=ten"},
      {"--door", "--drop-file="},
      {"--door", "--trusted-caller", "--sysop-record=1"},
      {"--door", "--trusted-caller", "--sysop-name"},
      {"--door", "--drop-file=DOOR.SYS", "--sysop-record=-1"},
      {"--door", "--drop-file=DOOR.SYS", "--sysop-record"},
      {"--door", "--drop-file=DOOR.SYS", "--sysop-name=Ada"},
      {"--door", "--trusted-caller", "--password-file="},
      {"--password-file=door.pw"},
      {"--no-syslog"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    TempDir dir;
    const Outcome o = RunDacfg(args, dir.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // The message, the short usage line and which help to read: never the
    // whole help.
    EXPECT_EQ(o.err.rfind("dacfg: ", 0), 0u) << o.err;
    const std::size_t usage = o.err.find('\n') + 1;
    EXPECT_EQ(o.err.substr(usage), std::string(kUsageStart) + "Try 'dacfg --help'.\n") << o.err;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommandLineE2eTest, ADoorThatIsNotToldWhoIsCallingNamesBothWays) {
  TempDir dir;
  const Outcome o = RunDacfg({"--door"}, dir.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')),
            "dacfg: --door needs --drop-file=FILE (who is calling) or --trusted-caller (the BBS "
            "lets only the SysOp in)");
}

TEST(CommandLineE2eTest, ABadArgumentIsNamedWithoutItsControlBytes) {
  TempDir dir;
  const Outcome o = RunDacfg({"\x1b]0;owned\x07\x1b[2J"}, dir.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("'\\x1B]0;owned\\x07\\x1B[2J'"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.err.find('\x07'), std::string::npos);
}

// On a terminal the answer is plain text: no sequence that would take the
// terminal over, and the terminal's modes are left as they were.
TEST(CommandLineE2eTest, OnATerminalTheOptionsAnswerWithoutTakingItOver) {
  struct Case {
    std::string argument;
    int status;
    std::string first_row;
  };
  const std::vector<Case> cases = {
      {"--help", 0, std::string(kUsageStart.substr(0, kUsageStart.size() - 1))},
      {"--version", 0, std::string("dacfg ") + DACFG_VERSION},
      {"--bogus", 2, "dacfg: unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    StartedProgram term;
    // Tall enough for the whole help, so its first line is still on screen.
    ASSERT_TRUE(term.Start({.argv = {DACFG_BINARY, c.argument}, .rows = 40}));
    EXPECT_EQ(term.WaitForExit(), c.status);
    EXPECT_EQ(term.RowText(1).substr(0, c.first_row.size()), c.first_row);
    EXPECT_EQ(term.RawOutput().find('\x1b'), std::string::npos) << term.ScreenDump();
    EXPECT_FALSE(term.CursorEverHidden());
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
    EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
    EXPECT_EQ(FilesIn(term.dir().path()), std::vector<std::string>{});
  }
}

// With a terminal on standard input and error, --help still goes to standard
// output and a usage error to standard error only.
TEST(CommandLineE2eTest, OnATerminalTheStreamsStaySeparate) {
  TempDir out_dir;
  const std::string out_file = out_dir.File("out");
  for (const std::string argument : {"--help", "--bogus"}) {
    SCOPED_TRACE(argument);
    StartedProgram term;
    ASSERT_TRUE(term.Start({.argv = {DACFG_BINARY, argument}, .stdout_file = out_file}));
    const bool help = argument == "--help";
    EXPECT_EQ(term.WaitForExit(), help ? 0 : 2);
    const std::string out = ReadFile(out_file).value_or("<missing>");
    if (help) {
      EXPECT_EQ(out.substr(0, kUsageStart.size()), kUsageStart);
      EXPECT_EQ(term.RowText(1).find_first_not_of(' '), std::string::npos);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_NE(term.RawOutput().find("Usage: dacfg"), std::string::npos);
    }
    EXPECT_EQ(FilesIn(term.dir().path()), std::vector<std::string>{});
  }
}

// -C DIR: the files are those of DIR, as if started there (a directory that
// cannot be entered: program_messages_e2e_test.cpp).
TEST(CommandLineE2eTest, DashCWorksOnTheFilesOfTheDirectoryGiven) {
  TempDir there;
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({.argv = {DACFG_BINARY, "-C", there.path()}}));
  ASSERT_TRUE(ChooseExit(term));
  EXPECT_EQ(term.WaitForExit(), 0);
  EXPECT_EQ(FilesIn(there.path()), (std::vector<std::string>{"DA.CFG", "dacfg.lock"}))
      << "made at start-up";
  EXPECT_EQ(FilesIn(term.dir().path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace dacfg::e2e
