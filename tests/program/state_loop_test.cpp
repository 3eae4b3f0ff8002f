// SPDX-License-Identifier: MIT
#include "program/state_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "console/pc_colours.hpp"
#include "screens/main_screen.hpp"
#include "support/counted_text.hpp"
#include "support/file_test_support.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::AllAttr;
using test::Bytes;
using test::BytesOf;
using test::Counted;
using test::kDown;
using test::kEnter;
using test::kEscape;
using test::kLeft;
using test::kRight;
using test::kUp;
using test::ReadBytes;
using test::RowGlyphs;
using test::SiteRecordBytes;
using test::WriteBytes;

constexpr std::uint8_t kMenuSelected = AttributeOf(colour::kWhite, colour::kLightMagenta);

class StateLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { files.CloseAllFiles(); }

  void Keys(const std::vector<Text>& keys) {
    for (const Text& k : keys) h.keyboard.Type(k);
  }
  // Runs the whole program; the keys must take it to its end.
  void RunAll(const std::vector<Text>& keys) {
    Keys(keys);
    RunProgram(program);
    EXPECT_EQ(h.keyboard.Waiting(), 0u) << "keys left over";
  }
  const Grid& grid() const { return h.console.grid(); }
  bool FarewellShown() const { return RowGlyphs(grid(), 4, 5, 14) == "Dial-Atlas"; }

  test::ScratchDirectory dir;
  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
};

TEST_F(StateLoopTest, EachScreenLeadsToTheNext) {
  const struct {
    ScreenId screen;
    std::vector<Text> keys;
    ScreenId next;
  } cases[] = {
      {ScreenId::kMain, {kRight, kRight, kEnter}, ScreenId::kDocumentation},
      {ScreenId::kSiteInfo, {kEscape}, ScreenId::kMain},
      {ScreenId::kNodeSetup, {kEscape}, ScreenId::kMain},
      {ScreenId::kDocumentation, {kEscape}, ScreenId::kMain},
      {ScreenId::kExit, {}, ScreenId::kEnded},
      {ScreenId::kEnded, {}, ScreenId::kEnded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.screen));
    Keys(c.keys);
    EXPECT_EQ(RunScreen(c.screen, program), c.next);
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
  }
}

// Right twice selects Documentation and Enter opens it; after the viewer the
// main screen is drawn afresh with Configuration selected, so the next Enter
// opens the Site Info screen.
TEST_F(StateLoopTest, TheDocumentationReturnsToTheMainScreenWithConfigurationSelected) {
  const struct {
    const char* name;
    int enters_in_viewer;
    bool escape;
  } journeys[] = {
      {"sixteen Enters", 16, false}, {"Escape on page 1", 0, true}, {"Escape on page 9", 8, true}};
  for (const auto& j : journeys) {
    SCOPED_TRACE(j.name);
    test::Headless fresh;
    fresh.clock.deadline = std::chrono::seconds(120);
    Program p{fresh.console, files, {}};
    for (const Text& k : {kRight, kRight, kEnter}) fresh.keyboard.Type(k);
    for (int i = 0; i < j.enters_in_viewer; ++i) fresh.keyboard.Type(kEnter);
    if (j.escape) fresh.keyboard.Type(kEscape);
    fresh.keyboard.Type(kEnter);
    ScreenId next = RunScreen(ScreenId::kMain, p);
    ASSERT_EQ(next, ScreenId::kDocumentation);
    next = RunScreen(next, p);
    ASSERT_EQ(next, ScreenId::kMain);
    EXPECT_EQ(RunScreen(next, p), ScreenId::kSiteInfo);
    EXPECT_EQ(fresh.keyboard.Waiting(), 0u);
    EXPECT_EQ(RowGlyphs(fresh.console.grid(), 2), kMenuBar);
    EXPECT_TRUE(AllAttr(fresh.console.grid(), 2, 2, 16, kMenuSelected));
  }
}

TEST_F(StateLoopTest, StartUpLoadsTheSiteRecordAndAnUneditedRunLeavesTheFile) {
  const std::string record = SiteRecordBytes("The Board", "Ann", "Lee", "NO");
  WriteBytes("DA.CFG", BytesOf(record));
  // Site Info and back, then Exit: nothing was edited, so no question.
  RunAll({kEnter, kEscape, kLeft, kEnter});
  EXPECT_EQ(program.state.bbs_name, "The Board");
  EXPECT_EQ(program.state.sysop_first_name, "Ann");
  EXPECT_EQ(program.state.sysop_last_name, "Lee");
  EXPECT_EQ(program.state.upload_toggle, "NO");
  EXPECT_FALSE(program.state.config_changed);
  EXPECT_TRUE(FarewellShown());
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf(record));
  EXPECT_FALSE(files.IsOpen(1));
}

TEST_F(StateLoopTest, AMissingSiteFileIsCreatedEmpty) {
  RunAll({kLeft, kEnter});
  EXPECT_TRUE(std::filesystem::exists("DA.CFG"));
  EXPECT_TRUE(ReadBytes("DA.CFG").empty());
  EXPECT_EQ(program.state.bbs_name, "");
  EXPECT_TRUE(FarewellShown());
}

// Enter on Configuration, Down twice to the BBS name, Enter, the name, Enter;
// Escape; Right three times to Exit, Enter, and Y to the save question.
TEST_F(StateLoopTest, ChangingTheBbsNameAndSavingAtExit) {
  WriteBytes("DA.CFG", BytesOf(SiteRecordBytes("Old", "Ann", "Lee", "NO")));
  Keys({kEnter, kDown, kDown, kEnter});
  for (int i = 0; i < 3; ++i) h.keyboard.Type(test::kBackspace);
  h.keyboard.TypeText("New Board");
  RunAll({kEnter, kEscape, kRight, kRight, kRight, kEnter, "y"});
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf(SiteRecordBytes("New Board", "Ann", "Lee", "NO")));
  EXPECT_TRUE(FarewellShown());
  EXPECT_FALSE(files.IsOpen(1));
}

TEST_F(StateLoopTest, NoToTheSaveQuestionLeavesTheFile) {
  const std::string record = SiteRecordBytes("Old", "Ann", "Lee", "NO");
  WriteBytes("DA.CFG", BytesOf(record));
  RunAll({kEnter, kEnter, "x", kEnter, kEscape, kLeft, kEnter, "n"});
  EXPECT_EQ(program.state.sysop_first_name, "Annx");
  EXPECT_TRUE(program.state.config_changed);
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf(record));
  EXPECT_TRUE(FarewellShown());
}

// A session through every screen: the node edit is written at once, the site
// edit at the end; the files are closed when the program ends.
TEST_F(StateLoopTest, ANodeEditIsWrittenAtOnceAndTheFilesCloseAtTheEnd) {
  h.clock.deadline = std::chrono::seconds(120);
  RunAll({kRight, kRight, kEnter, kEscape,           // the documentation, left at once
          kEnter, kUp,    kUp,    kEnter,  kEscape,  // Site Info: the upload toggle
          kRight, kEnter, "6",    kDown,   kEnter,
          "s",    "x",    kEnter, kEscape,  // node 2, X-modem send
          kLeft,  kEnter, "Y"});            // Exit, and save
  const Bytes node = ReadBytes("Node.cfg");
  ASSERT_EQ(node.size(), 2u * 294u);
  const std::string field(node.begin() + 294 + 42, node.begin() + 294 + 84);
  EXPECT_EQ(field, Counted("sx", 40));
  EXPECT_EQ(ReadBytes("DA.CFG"), BytesOf(SiteRecordBytes("", "", "", "NO")));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(FarewellShown());
}

// The Node Setup screen leaves "Node.cfg" open; the end of the program
// closes it.
TEST_F(StateLoopTest, TheEndClosesTheNodeFile) {
  RunAll({kRight, kEnter, kEscape, kLeft, kEnter});
  EXPECT_TRUE(std::filesystem::exists("Node.cfg"));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(FarewellShown());
}

TEST_F(StateLoopTest, ADamagedSiteRecordEndsTheProgramBeforeTheMainScreen) {
  WriteBytes("DA.CFG", BytesOf(test::CountedBytes(-1, std::string(40, ' ')) + Counted("", 40) +
                               Counted("", 40) + Counted("", 3)));
  try {
    RunProgram(program);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalErrorException& e) {
    EXPECT_EQ(e.code, ErrorCode::kIllegalFunctionCall);
  }
  EXPECT_EQ(RowGlyphs(grid(), 2), std::string(80, ' ')) << "no menu was drawn";
  EXPECT_EQ(h.display.presents, 0);
}

}  // namespace
}  // namespace dacfg
