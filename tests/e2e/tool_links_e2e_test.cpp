// SPDX-License-Identifier: MIT
// A symbolic link at every name dacfg-tool creates beside the data files:
// the backups, their temporary copies and a missing data file. A link there
// is replaced or refused, never written through, so the file it points at
// (another account's, say) stays as it was. A data file that is itself a
// link is written through, as a SysOp may arrange it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"
#include "e2e/run_tool.hpp"

namespace dacfg::e2e {
namespace {

TEST(ToolLinks, ALinkAtANameTheToolCreatesNeverHasItsTargetWritten) {
  TempDir dir;
  const std::string victim = dir.File("victim");
  WriteFile(victim, "not yours");
  ASSERT_EQ(Tool({"set", "site", "bbs_name", "First"}, dir.path()).status, 0);
  ASSERT_EQ(Tool({"set", "node", "1", "drop_file", "x"}, dir.path()).status, 0);
  for (const char* name : {"DA.CFG.bak.tmp", "Node.cfg.bak.tmp", "DA.CFG.bak", "Node.cfg.bak"}) {
    std::filesystem::create_symlink(victim, dir.File(name));
  }
  const std::string site = ReadFile(dir.File("DA.CFG")).value_or("");
  const std::string nodes = ReadFile(dir.File("Node.cfg")).value_or("");
  const Outcome o = Tool({"import", "-"}, dir.path(),
                         R"({"site": {"bbs_name": "Second"}, "nodes": [{"node": 2,)"
                         R"( "drop_file": "y"}]})");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadFile(victim), "not yours");
  for (const char* name : {"DA.CFG.bak.tmp", "Node.cfg.bak.tmp"}) {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(name)))) << name;
  }
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File("DA.CFG.bak")));
  EXPECT_EQ(ReadFile(dir.File("DA.CFG.bak")), site);
  EXPECT_EQ(ReadFile(dir.File("Node.cfg.bak")), nodes);

  // A dangling link where a data file is missing: refused, its target not
  // made.
  std::filesystem::remove(dir.File("Node.cfg"));
  std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("Node.cfg"));
  const Outcome refused = Tool({"set", "node", "1", "drop_file", "z"}, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("dacfg-tool: Node.cfg: ", 0), 0u) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));

  // A data file that is a link is written through.
  std::filesystem::remove(dir.File("Node.cfg"));
  WriteFile(dir.File("real.cfg"), "");
  std::filesystem::create_symlink("real.cfg", dir.File("Node.cfg"));
  EXPECT_EQ(Tool({"set", "node", "1", "drop_file", "w"}, dir.path()).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Node.cfg")));
  EXPECT_EQ(ReadFile(dir.File("real.cfg")).value_or("").substr(0, 3), std::string("\x01\0W", 3));
}

}  // namespace
}  // namespace dacfg::e2e
