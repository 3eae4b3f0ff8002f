// The built program on a pseudo-terminal: editing the site values, saving
// them at exit into "DA.CFG" and loading them back.
#include <gtest/gtest.h>

#include <string>

#include "console/pc_colours.hpp"
#include "e2e/pty_harness.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using test::Counted;

const std::string kConfigurationHint = "Setup configuration file";
const std::string kExitHint = "Exit and Save config file";

class SiteE2eTest : public ::testing::Test {
 protected:
  TempDir dir_;
  PtyHarness term_;

  void Start() {
    StartOptions options;
    options.cwd = dir_.path();
    ASSERT_TRUE(term_.Start(options));
    ASSERT_TRUE(term_.WaitForText(22, 28, kConfigurationHint));
  }

  // Enter on Configuration: the Site Info box with line 1 selected.
  void OpenSiteInfo() {
    term_.Send(keys::kEnter);
    ASSERT_TRUE(term_.WaitForText(6, 34, " Site Info "));
    ASSERT_TRUE(term_.WaitForText(22, 23, "Enter SysOp's first name (No Alias)"));
  }

  // From the main screen, Right three times to Exit, then Enter.
  void GoToExit() {
    for (const char* hint : {"Setup Nodes", "Read documentation"}) {
      term_.Send(keys::kRight);
      ASSERT_TRUE(term_.WaitForTextInRow(22, hint));
    }
    term_.Send(keys::kRight);
    ASSERT_TRUE(term_.WaitForText(22, 28, kExitHint));
    term_.Send(keys::kEnter);
  }
};

TEST_F(SiteE2eTest, ANewBbsNameIsSavedAtExitAndLoadedBack) {
  Start();
  OpenSiteInfo();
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
  ASSERT_TRUE(term_.WaitUntil([&] { return term_.TextAt(6, 34, 11) != " Site Info "; },
                              "the main screen drawn afresh"));
  ASSERT_TRUE(term_.WaitForText(22, 28, kConfigurationHint));
  GoToExit();
  ASSERT_TRUE(term_.WaitForText(6, 26, "║ Save configuration (Y/N) ║"));
  ASSERT_NE(term_.RawOutput().find("Save configuration"), std::string::npos);
  term_.Send("Y");
  ASSERT_TRUE(term_.WaitForTextInRow(1, "Be sure to visit"));
  EXPECT_EQ(term_.WaitForExit(), 0);

  const std::string expected = Counted("the Night Owl ", 40) + Counted("", 40) + Counted("", 40) +
                               std::string("\x03\x00YES", 5);
  ASSERT_EQ(expected.size(), 131u);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), expected);

  PtyHarness again;
  StartOptions options;
  options.cwd = dir_.path();
  ASSERT_TRUE(again.Start(options));
  ASSERT_TRUE(again.WaitForText(22, 28, kConfigurationHint));
  again.Send(keys::kEnter);
  ASSERT_TRUE(again.WaitForText(6, 34, " Site Info "));
  EXPECT_TRUE(again.WaitForText(11, 25, "the Night Owl "));
  EXPECT_TRUE(again.WaitForText(13, 38, "YES"));
}

TEST_F(SiteE2eTest, LeavingWithoutAnEditAsksNothingAndLeavesAnEmptyFile) {
  Start();
  OpenSiteInfo();
  // The empty toggle shows as YES; that is no edit.
  EXPECT_EQ(term_.TextAt(13, 38, 3), "YES");
  term_.Send(keys::kEscape);
  ASSERT_TRUE(term_.WaitUntil([&] { return term_.TextAt(6, 34, 11) != " Site Info "; },
                              "the main screen drawn afresh"));
  ASSERT_TRUE(term_.WaitForText(22, 28, kConfigurationHint));
  GoToExit();
  ASSERT_TRUE(term_.WaitForTextInRow(1, "Be sure to visit"));
  EXPECT_EQ(term_.WaitForExit(), 0);
  EXPECT_EQ(term_.RawOutput().find("Save configuration"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), std::string());
}

}  // namespace
}  // namespace dacfg::e2e
