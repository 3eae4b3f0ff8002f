// SPDX-License-Identifier: MIT
// The Node Setup journey in the real program: fields of two nodes edited,
// "Node.cfg" written at once, and the exit question answered N.
#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

// One counted text field of 40 bytes.
std::string Field(const std::string& text) { return test::Counted(text, 40); }

std::string NeverWritten() { return std::string(42, '\0'); }

std::string SiteRecord() { return test::SiteRecordBytes("Lantern Street", "Mira", "Osgun", "NO"); }

TEST(NodeSetupJourney, EditsTwoNodesAndKeepsThemWhenTheSiteIsNotSaved) {
  const std::string site = SiteRecord();
  ASSERT_EQ(site.size(), 131u);
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({}, {{"DA.CFG", site}}));
  ASSERT_TRUE(OpenNodeSetup(term));
  ASSERT_EQ(ReadFile(term.File("Node.cfg")), std::string()) << "created empty on entry";

  // Node 1: the drop file in lower case, then the X-modem send line.
  term.Send("\rc:\\bbs\\door.sys\r");
  ASSERT_TRUE(term.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS"));
  ASSERT_TRUE(term.WaitForText(22, 16, "X-Modem Send Command line (IE: DSZ port 2 sx %1)"));
  term.Send("\rdsz port 1 sx %1\r");
  ASSERT_TRUE(term.WaitForText(9, 33, "dsz port 1 sx %1"));
  ASSERT_TRUE(term.WaitForText(22, 16, "Y-Modem Send Command line"));
  const Cell edited = term.CellAt(9, 33);
  EXPECT_EQ(edited.fg, colour::kLightCyan);
  EXPECT_EQ(edited.bg, colour::kBlue);
  const Cell shown = term.CellAt(10, 33);
  EXPECT_EQ(shown.bg, colour::kBlue);

  std::string node1 = Field("C:\\BBS\\DOOR.SYS") + Field("dsz port 1 sx %1");
  for (int i = 0; i < 5; ++i) node1 += NeverWritten();
  EXPECT_EQ(ReadFile(term.File("Node.cfg")), node1) << "written at once";

  // Node 3, by arrow and by digit; its Z-modem receive line with a trailing
  // blank, reached by going up from line 1.
  term.Send(keys::kRight);
  ASSERT_TRUE(term.WaitForText(6, 32, "─ Node 2 Setup "));
  ASSERT_TRUE(term.WaitForText(22, 27, "Drop file location & name "));
  term.Send("6");
  ASSERT_TRUE(term.WaitForText(6, 33, " Node 3 Setup "));
  term.Send(keys::kUp);
  ASSERT_TRUE(term.WaitUntil([&] { return term.TextAt(22, 16, 20) == std::string(20, ' '); },
                             "no hint on the exit line"));
  term.Send(keys::kUp);
  ASSERT_TRUE(term.WaitForText(22, 16, "Z-Modem Receive Command line (IE: DSZ port 2 rz)"));
  term.Send("\rdsz port 1 rz \r");
  ASSERT_TRUE(term.WaitForText(14, 33, "dsz port 1 rz "));
  ASSERT_TRUE(term.WaitUntil([&] { return term.CellAt(16, 34).bg == colour::kLightGrey; },
                             "Exit Node Setup selected"));

  std::string node3;
  for (int i = 0; i < 6; ++i) node3 += NeverWritten();
  node3 += Field("dsz port 1 rz ");
  const std::string expected = node1 + std::string(294, '\0') + node3;
  EXPECT_EQ(ReadFile(term.File("Node.cfg")), expected);

  // Back to the main screen, then Exit: the question comes because of the
  // node edits alone; N keeps "DA.CFG" as it was.
  ASSERT_TRUE(LeaveWithoutSaving(term));
  EXPECT_EQ(term.WaitForExit(), 0);

  EXPECT_EQ(ReadFile(term.File("Node.cfg")), expected);
  EXPECT_EQ(ReadFile(term.File("DA.CFG")), site);
}

}  // namespace
}  // namespace dacfg::e2e
