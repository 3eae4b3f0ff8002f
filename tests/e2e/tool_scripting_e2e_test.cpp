// SPDX-License-Identifier: MIT
// dacfg-tool as a SysOp scripts it: nodes set up from one with their own
// drop files, a field read into a shell variable, a document that names its
// schema, and check telling of nodes that share a drop file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/run_program.hpp"
#include "e2e/run_tool.hpp"

namespace dacfg::e2e {
namespace {

TEST(ToolScripting, FourNodesFromOneEachWithItsOwnDropFile) {
  TempDir door;
  const std::string& dir = door.path();
  ASSERT_EQ(Tool({"set", "node", "1", "drop_file", "c:\\bbs\\node1\\door.sys"}, dir).status, 0);
  ASSERT_EQ(Tool({"set", "node", "1", "zmodem_send", "dsz port 1 sz %1"}, dir).status, 0);
  // A plain copy keeps each node's own drop file: none for a new node.
  const Outcome copied = Tool({"copy-node", "1", "2-4"}, dir);
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(copied.err, "");
  EXPECT_EQ(Tool({"get", "node", "3", "drop_file"}, dir).out, "");
  EXPECT_EQ(Tool({"get", "node", "3", "zmodem_send"}, dir).out, "dsz port 1 sz %1\n");
  const Outcome checked = Tool({"check"}, dir);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "") << "no two nodes share a drop file";

  ASSERT_EQ(Tool({"copy-node", "1", "2-4", "--drop-file", "C:\\BBS\\NODE{n}\\DOOR.SYS", "--set",
                  "zmodem_send=dsz port {n} sz %1"},
                 dir)
                .status,
            0);
  // Each field read into a shell variable, as a script does.
  const Outcome script = RunWithoutTerminal(
      {"/bin/sh", "-c",
       "for n in 1 2 3 4 9; do d=$(\"$1\" get node $n drop_file) || exit 9; echo \"$n=$d\"; done",
       "sh", DACFG_TOOL_BINARY},
      dir);
  EXPECT_EQ(script.status, 0) << script.err;
  EXPECT_EQ(script.out,
            "1=C:\\BBS\\NODE1\\DOOR.SYS\n2=C:\\BBS\\NODE2\\DOOR.SYS\n3=C:\\BBS\\NODE3\\DOOR.SYS\n"
            "4=C:\\BBS\\NODE4\\DOOR.SYS\n9=\n");
  const Outcome shown = Tool({"show", "2-3"}, dir);
  EXPECT_EQ(shown.out.rfind("node 2\n  drop_file         \"C:\\BBS\\NODE2\\DOOR.SYS\"", 0), 0u)
      << shown.out;
  EXPECT_NE(shown.out.find("\nnode 3\n"), std::string::npos);
  EXPECT_EQ(shown.out.find("node 4"), std::string::npos);

  // A drop file given that another node has: written as asked, and told.
  const Outcome shared = Tool({"set", "node", "4", "drop_file", "c:\\bbs\\node2\\door.sys"}, dir);
  EXPECT_EQ(shared.status, 0);
  EXPECT_EQ(shared.err,
            "dacfg-tool: warning: nodes 2 and 4 share the drop file C:\\BBS\\NODE2\\DOOR.SYS: "
            "one caller's data would reach another\n");
  const Outcome warned = Tool({"check"}, dir);
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out,
            "Node.cfg: node 2: drop_file: offset 294: warning: the same drop file as node 4 (one "
            "caller's data would reach another)\n"
            "Node.cfg: node 4: drop_file: offset 882: warning: the same drop file as node 2 (one "
            "caller's data would reach another)\n");
}

// An editor validates a document by its "$schema": import takes such a
// document and leaves the key aside.
TEST(ToolScripting, ADocumentThatNamesItsSchemaIsImported) {
  TempDir from;
  ASSERT_EQ(Tool({"set", "node", "2", "xmodem_send", "sx"}, from.path()).status, 0);
  std::string document = Tool({"export"}, from.path()).out;
  ASSERT_EQ(document.rfind("{\n", 0), 0u);
  document.insert(2, "  \"$schema\": \"file:///usr/share/dacfg/dacfg.schema.json\",\n");
  TempDir to;
  WriteFile(to.File("door.json"), document);
  const Outcome imported = Tool({"import", "door.json"}, to.path());
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadFile(to.File("Node.cfg")), ReadFile(from.File("Node.cfg")));
}

}  // namespace
}  // namespace dacfg::e2e
