// SPDX-License-Identifier: MIT
// What dacfg-tool's commands do with single fields and nodes: a value that
// would be a control byte in the door's files, get, show of some nodes,
// and nodes that share a drop file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/file_test_support.hpp"
#include "support/tool_test_support.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {
namespace {

using test::ReadFile;
using test::WriteFile;

class ToolFieldsTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  RecordFiles files;
  Output output;
};

// The text of node n's field `field` (0 the drop file) in a node file.
std::string NodeText(const std::string& file, int node, int field) {
  return file.substr(
      static_cast<std::size_t>(node - 1) * 294 + static_cast<std::size_t>(field) * 42 + 2, 40);
}

TEST_F(ToolFieldsTest, SetRefusesACharacterThatIsAControlByteUnlessAsked) {
  struct Case {
    const char* value;  // UTF-8, as typed
    const char* message;
    std::string stored;  // with --allow-control
  };
  const Case cases[] = {
      {"a§b", "character 2, \"§\", is stored as byte 21 (NAK)",
       "a\x15"
       "b"},
      {"☺", "character 1, \"☺\", is stored as byte 1 (SOH)", "\x01"},
      {"sz\x1b[2J", "character 3, \"\x1b\", is stored as byte 27 (ESC)", "sz\x1b[2J"},
      {"x\x7f", "character 2, \"\x7f\", is stored as byte 127 (DEL)", "x\x7f"},
      {"é⌂", "character 2, \"⌂\", is stored as byte 127 (DEL)", "\x82\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Output refused;
    EXPECT_EQ(SetNode(files, 2, NodeField::kZmodemSend, c.value, refused), kStatusRefused);
    EXPECT_EQ(refused.err, std::string("dacfg-tool: node 2 zmodem_send: ") + c.message +
                               ", which the door takes for a control; nothing written "
                               "(--allow-control stores it)\n");
    Output site;
    EXPECT_EQ(SetSite(files, SiteField::kBbsName, c.value, site), kStatusRefused);
    EXPECT_NE(site.err.find(std::string("site bbs_name: ") + c.message), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
    EXPECT_FALSE(std::filesystem::exists("DA.CFG"));

    Output allowed;
    EXPECT_EQ(SetNode(files, 2, NodeField::kZmodemSend, c.value, allowed, ControlBytes::kAllowed),
              kStatusOk)
        << allowed.err;
    EXPECT_EQ(NodeText(*ReadFile("Node.cfg"), 2, 3).substr(0, c.stored.size()), c.stored);
    std::filesystem::remove("Node.cfg");
  }
  // A pattern of copy-node is a value typed too.
  EXPECT_EQ(CopyNode(files, 1, {2, 3}, {{NodeField::kXmodemSend, "sx ☺{n}"}}, output),
            kStatusRefused);
  EXPECT_NE(output.err.find("node 2 xmodem_send: character 4, \"☺\", is stored as "
                            "byte 1 (SOH)"),
            std::string::npos)
      << output.err;
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
  // An import takes every byte: an export must restore.
  EXPECT_EQ(Import(files, R"({"nodes": [{"node": 1, "zmodem_send": "a\u0015\u0001b"}]})", output),
            kStatusOk);
  EXPECT_EQ(NodeText(*ReadFile("Node.cfg"), 1, 3).substr(0, 4),
            "a\x15\x01"
            "b");
}

// get prints what show shows between its quotes, for $(...): glyphs for
// control bytes, all 40 bytes for a length beyond the width, and nothing at
// all for a field never set.
TEST_F(ToolFieldsTest, GetPrintsTheTextShowShows) {
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  struct Case {
    std::function<int(Output&)> get;
    std::string out;
  };
  const Case cases[] = {
      {[&](Output& o) { return GetSite(files, SiteField::kBbsName, o); },
       "Lantern Street BBS, open all night, 9600\n"},
      {[&](Output& o) { return GetSite(files, SiteField::kSysopFirstName, o); }, "M←[2J⌂\n"},
      {[&](Output& o) { return GetSite(files, SiteField::kSysopLastName, o); }, "Osg\n"},
      {[&](Output& o) { return GetNode(files, 1, NodeField::kDropFile, o); },
       "C:\\BBS\\DOOR.SYS\n"},
      {[&](Output& o) { return GetNode(files, 1, NodeField::kYmodemSend, o); }, "\n"},
      {[&](Output& o) { return GetNode(files, 2, NodeField::kDropFile, o); }, ""},
      {[&](Output& o) { return GetNode(files, 3, NodeField::kYmodemSend, o); },
       std::string(40, 'x') + "\n"},
      // NUL bytes within the length show as blanks, as on the screen.
      {[&](Output& o) { return GetNode(files, 3, NodeField::kXmodemReceive, o); }, "  \n"},
      {[&](Output& o) { return GetNode(files, 3, NodeField::kYmodemReceive, o); }, ""},
      {[&](Output& o) { return GetNode(files, 200, NodeField::kZmodemSend, o); }, ""},
  };
  for (const Case& c : cases) {
    Output o;
    EXPECT_EQ(c.get(o), kStatusOk);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
  }
  // A site file without a record has no field to print.
  WriteFile("DA.CFG", std::string(65, 'x'));
  Output none;
  EXPECT_EQ(GetSite(files, SiteField::kBbsName, none), kStatusOk);
  EXPECT_EQ(none.out, "");
}

TEST_F(ToolFieldsTest, ShowOfNodesListsThemAlone) {
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  EXPECT_EQ(Show(files, output, NodeRange{2, 5}), kStatusOk);
  const std::string& out = output.out;
  EXPECT_EQ(out.find("DA.CFG"), std::string::npos) << out;
  EXPECT_EQ(out.find("node 1"), std::string::npos) << out;
  EXPECT_EQ(out.rfind("node 2: never written (all zero bytes)\nnode 3\n  drop_file ", 0), 0u)
      << out;
  EXPECT_NE(out.find("\nnode 4\n  drop_file         \"NODE\"  length 4\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\nnode 5: never written (past the end of Node.cfg)\n"), std::string::npos)
      << out;
}

// Two nodes with one drop file hand one caller's data to the other: check
// and show name them, set warns of it, and copy-node makes no such pair.
TEST_F(ToolFieldsTest, NodesThatShareADropFileAreNamed) {
  std::string node_file;
  for (const char* drop : {"C:\\BBS\\NODE1\\DOOR.SYS", "C:\\BBS\\NODE2\\DOOR.SYS",
                           " c:\\bbs\\node1\\door.sys", "", "C:\\BBS\\NODE1\\DOOR.SYS"}) {
    node_file += test::Field40(static_cast<std::uint16_t>(std::string(drop).size()), drop);
    for (int i = 0; i < 6; ++i) node_file += test::Field40(0, "");
  }
  WriteFile("Node.cfg", node_file);
  WriteFile("DA.CFG", "");
  EXPECT_EQ(Check(files, output), kStatusOk) << "a warning, no fault";
  EXPECT_EQ(output.out,
            "Node.cfg: node 1: drop_file: offset 0: warning: the same drop file as nodes 3 and "
            "5 (one caller's data would reach another)\n"
            "Node.cfg: node 3: drop_file: offset 591: warning: lower-case letters in the drop "
            "file (the screen stores capitals)\n"
            "Node.cfg: node 3: drop_file: offset 588: warning: the same drop file as nodes 1 and "
            "5 (one caller's data would reach another)\n"
            "Node.cfg: node 5: drop_file: offset 1176: warning: the same drop file as nodes 1 "
            "and 3 (one caller's data would reach another)\n");
  Output shown;
  EXPECT_EQ(Show(files, shown, NodeRange{1, 2}), kStatusOk);
  EXPECT_NE(shown.out.find("\"C:\\BBS\\NODE1\\DOOR.SYS\"  length 21\n      ! the same drop file "
                           "as nodes 3 and 5"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find("as node 1"), std::string::npos) << "node 2 shares nothing";

  // A value given is stored as asked, with a warning.
  Output set;
  EXPECT_EQ(SetNode(files, 4, NodeField::kDropFile, "c:\\bbs\\node2\\door.sys", set), kStatusOk);
  EXPECT_EQ(set.err,
            "dacfg-tool: warning: nodes 2 and 4 share the drop file C:\\BBS\\NODE2\\DOOR.SYS: "
            "one caller's data would reach another\n");
  Output other;
  EXPECT_EQ(SetNode(files, 4, NodeField::kXmodemSend, "sx", other), kStatusOk);
  EXPECT_EQ(other.err, "") << "the drop file was not given";

  // copy-node keeps each copy's own drop file: no new pair.
  Output copied;
  EXPECT_EQ(CopyNode(files, 2, {6, 9}, {}, copied), kStatusOk);
  EXPECT_EQ(copied.err, "");
  for (int n = 6; n <= 9; ++n)
    EXPECT_EQ(NodeText(*ReadFile("Node.cfg"), n, 0), std::string(40, '\0'));
}

TEST_F(ToolFieldsTest, CheckRefusesADirectoryWithNeitherFile) {
  try {
    Check(files, output);
    ADD_FAILURE() << "no refusal";
  } catch (const Refusal& r) {
    EXPECT_EQ(r.message, "check: neither DA.CFG nor Node.cfg is in " +
                             std::filesystem::current_path().string() +
                             ": is it the door's directory? (dacfg makes DA.CFG at its first run)");
  }
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "nothing made";
  WriteFile("Node.cfg", "");
  EXPECT_EQ(Check(files, output), kStatusOk) << "one of them is enough";
}

TEST_F(ToolFieldsTest, ImportLeavesASchemaKeyAside) {
  const std::string json =
      R"({"$schema": "file:///usr/share/dacfg/dacfg.schema.json", "site": null, "nodes": [{"node": 1, "xmodem_send": "sx"}]})";
  EXPECT_EQ(Import(files, json, output, ImportMode::kReplace), kStatusOk) << output.err;
  EXPECT_EQ(NodeText(*ReadFile("Node.cfg"), 1, 1).substr(0, 3), "sx ");
  Output twice;
  EXPECT_EQ(Import(files, R"({"$schema": "a", "$schema": "b"})", twice), kStatusRefused);
  EXPECT_NE(twice.err.find("<stdin>:1:18: $schema: key given twice"), std::string::npos)
      << twice.err;
}

}  // namespace
}  // namespace dacfg::tool
