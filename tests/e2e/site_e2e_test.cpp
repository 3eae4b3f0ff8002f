// SPDX-License-Identifier: MIT
// The built program on a pseudo-terminal: editing the site values, saving
// them at exit into "DA.CFG" and loading them back.
#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

class SiteE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(term_.StartInMainScreen()); }
  StartedProgram term_;

  // From the main screen, Right three times to Exit, then Enter.
  void GoToExit() {
    ASSERT_TRUE(SelectMenu(term_, MainMenu::kExit));
    term_.Send(keys::kEnter);
  }
};

TEST_F(SiteE2eTest, ANewBbsNameIsSavedAtExitAndLoadedBack) {
  ASSERT_TRUE(OpenSiteInfo(term_));
  term_.Send(keys::kDown);
  ASSERT_TRUE(term_.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  term_.Send(keys::kDown);
  ASSERT_TRUE(term_.WaitForText(22, 28, "Enter Bulletin Board name"));
  term_.Send(keys::kEnter);
  term_.Send("the Night Owl ");
  ASSERT_TRUE(term_.WaitForText(11, 25, "the Night Owl "));
  // Typed into the black bar.
  EXPECT_EQ(term_.CellAt(11, 25).bg, colour::kBlack);
  EXPECT_EQ(term_.CellAt(11, 64).bg, colour::kBlack);
  term_.Send(keys::kEnter);
  ASSERT_TRUE(term_.WaitForText(22, 23, "Upload toggle switch (YES=ON NO=OFF)"));
  EXPECT_EQ(term_.CellAt(11, 25).bg, colour::kBlue);
  EXPECT_EQ(term_.CellAt(11, 25).fg, colour::kLightCyan);

  term_.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term_));
  GoToExit();
  ASSERT_TRUE(term_.WaitForText(6, 26, "║ Save configuration (Y/N) ║"));
  ASSERT_NE(term_.RawOutput().find("Save configuration"), std::string::npos);
  term_.Send("Y");
  ASSERT_TRUE(term_.WaitForTextInRow(1, "Be sure to visit"));
  EXPECT_EQ(term_.WaitForExit(), 0);

  const std::string expected = test::SiteRecordBytes("the Night Owl ", "", "", "YES");
  ASSERT_EQ(expected.size(), 131u);
  EXPECT_EQ(ReadFile(term_.File("DA.CFG")), expected);

  PtyHarness again;
  ASSERT_TRUE(again.Start({.cwd = term_.dir().path()}));
  ASSERT_TRUE(WaitForMainScreen(again));
  ASSERT_TRUE(OpenSiteInfo(again));
  EXPECT_TRUE(again.WaitForText(11, 25, "the Night Owl "));
  EXPECT_TRUE(again.WaitForText(13, 38, "YES"));
}

TEST_F(SiteE2eTest, LeavingWithoutAnEditAsksNothingAndLeavesAnEmptyFile) {
  ASSERT_TRUE(OpenSiteInfo(term_));
  // The empty toggle shows as YES; that is no edit.
  EXPECT_EQ(term_.TextAt(13, 38, 3), "YES");
  term_.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term_));
  GoToExit();
  ASSERT_TRUE(term_.WaitForTextInRow(1, "Be sure to visit"));
  EXPECT_EQ(term_.WaitForExit(), 0);
  EXPECT_EQ(term_.RawOutput().find("Save configuration"), std::string::npos);
  EXPECT_EQ(ReadFile(term_.File("DA.CFG")), std::string());
}

}  // namespace
}  // namespace dacfg::e2e
