// SPDX-License-Identifier: MIT
// Both programs on a file system that cannot flush a directory, as network
// and shared-folder mounts answer (fsync of a directory fails with EINVAL,
// ENOTSUP or ENOSYS; tests/fault/preload/ makes the real programs meet
// one): the write goes on. A failure that is a real one (EIO) still ends
// it, naming what failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e/run_tool.hpp"
#include "fault/fault_support.hpp"

#ifndef DACFG_DIRECTORY_SYNC_FAULT
#define DACFG_DIRECTORY_SYNC_FAULT ""
#endif

namespace dacfg::e2e {
namespace {

std::vector<std::string> FaultEnvironment(int error) {
  return {"LD_PRELOAD=" + std::string(DACFG_DIRECTORY_SYNC_FAULT),
          "DACFG_DIRECTORY_SYNC_ERRNO=" + std::to_string(error)};
}

// dacfg-tool with every directory flush failing with `error`.
Outcome ToolWhereDirectoriesFail(int error, std::vector<std::string> args, const std::string& cwd) {
  std::vector<std::string> argv = {"/usr/bin/env"};
  for (const std::string& variable : FaultEnvironment(error)) argv.push_back(variable);
  argv.emplace_back(DACFG_TOOL_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunWithoutTerminal(argv, cwd);
}

TEST(DirectorySyncFaults, TheToolWritesOnWhereADirectoryCannotBeFlushed) {
  for (const int error : {EINVAL, ENOTSUP, ENOSYS}) {
    SCOPED_TRACE(error);
    TempDir dir;
    // A new file (its name flushed into the directory), then a change with
    // a backup (renamed into place, the directory flushed again).
    Outcome o = ToolWhereDirectoriesFail(error, {"set", "node", "1", "drop_file", "x"}, dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    o = ToolWhereDirectoriesFail(error, {"set", "node", "1", "drop_file", "y"}, dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(dir.File("Node.cfg")).value_or("").substr(0, 3), std::string("\x01\0Y", 3));
    EXPECT_EQ(ReadFile(dir.File("Node.cfg.bak")).value_or("").substr(0, 3),
              std::string("\x01\0X", 3));
  }
}

TEST(DirectorySyncFaults, AnInputOutputErrorStillEndsTheWriteNamingWhatFailed) {
  TempDir dir;
  Outcome o = ToolWhereDirectoriesFail(EIO, {"set", "node", "1", "drop_file", "x"}, dir.path());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Node.cfg: Device I/O error"), std::string::npos) << o.err;
  WriteFile(dir.File("DA.CFG"), SiteRecordBytes("Old BBS"));
  o = ToolWhereDirectoriesFail(EIO, {"set", "site", "bbs_name", "New"}, dir.path());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("DA.CFG.bak: Device I/O error"), std::string::npos)
      << "the backup is what failed, not \"Bad record number\": " << o.err;
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), SiteRecordBytes("Old BBS"));
}

// dacfg itself: its first write to a new Node.cfg and the save at exit,
// which keeps DA.CFG's backup, go on.
TEST(DirectorySyncFaults, DacfgWritesOnWhereADirectoryCannotBeFlushed) {
  TempDir dir;
  WriteFile(dir.File("DA.CFG"), SiteRecordBytes("Old BBS"));
  StartOptions options{.cwd = dir.path()};
  for (const std::string& variable : FaultEnvironment(EINVAL)) options.env.push_back(variable);
  PtyHarness term;
  ASSERT_TRUE(term.Start(options));
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(OpenNodeSetup(term));
  term.Send(ReplaceField("c:\\one"));
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\ONE"));
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term));
  ASSERT_TRUE(EditBbsName(term, "New BBS"));
  ASSERT_TRUE(AnswerSave(term, "Y"));
  EXPECT_EQ(term.WaitForExit(kDefaultTimeout), 0);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg")).value_or("").substr(0, 8),
            std::string("\x06\0C:\\ONE", 8));
  EXPECT_EQ(ReadFile(dir.File("DA.CFG")), SiteRecordBytes("New BBS"));
  EXPECT_EQ(ReadFile(dir.File("DA.CFG.bak")), SiteRecordBytes("Old BBS"));
}

}  // namespace
}  // namespace dacfg::e2e
