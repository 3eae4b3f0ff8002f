// SPDX-License-Identifier: MIT
// The built program on a pseudo-terminal: the main screen, its menu, the way
// out, and how the terminal is left behind. The screens are compared with
// the grids the same screens give headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/grid_on_screen.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "files/record_file.hpp"
#include "screens/exit_sequence.hpp"
#include "screens/main_screen.hpp"
#include "screens/program_state.hpp"
#include "support/headless.hpp"

namespace dacfg::e2e {
namespace {

// The maker's notice animates on row 18 while the main screen waits for a
// key: its colours depend on the moment.
const GridCompare kNoticeAnimates = {.foreground_varies = {{18, 10, 71}}};

// The main screen as the program draws it headless after `keys`, waiting
// for the next key.
Grid MainScreenAfter(const std::vector<Text>& keys) {
  test::Headless h;
  h.clock.deadline = std::chrono::seconds(1);
  RecordFiles files;
  Program program{h.console, files, {}};
  for (const Text& key : keys) h.keyboard.Type(key);
  try {
    MainScreen(program);
    ADD_FAILURE() << "the main screen ended";
  } catch (const test::ScriptExhausted&) {
  }
  return h.console.grid();
}

// The main screen with menu `menu` selected, reached by Right from
// Configuration.
Grid MainScreenWith(MainMenu menu) {
  return MainScreenAfter(std::vector<Text>(static_cast<std::size_t>(menu), test::kRight));
}

class MainScreenE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(term_.StartInMainScreen()); }

  // The menu bar and hint row of the main screen with `menu` selected.
  bool WaitForSelected(MainMenu menu,
                       std::source_location where = std::source_location::current()) {
    return WaitForGrid(term_, MainScreenWith(menu), {.rows = {2, 22}}, kDefaultTimeout, where);
  }

  StartedProgram term_;
};

TEST_F(MainScreenE2eTest, ShowsTheMainScreenWithConfigurationSelected) {
  EXPECT_TRUE(WaitForGrid(term_, MainScreenWith(MainMenu::kConfiguration), kNoticeAnimates));
  EXPECT_FALSE(term_.CursorVisible());
  EXPECT_FALSE(term_.AltScreenEverUsed());
  EXPECT_TRUE(term_.Running());
}

TEST_F(MainScreenE2eTest, StartingWithoutSiteFileCreatesItEmpty) {
  const auto site = ReadFile(term_.File("DA.CFG"));
  ASSERT_TRUE(site.has_value());
  EXPECT_EQ(site->size(), 0u);
  EXPECT_FALSE(ReadFile(term_.File("Node.cfg")).has_value());
}

TEST_F(MainScreenE2eTest, ArrowsMoveTheSelectionWithWrapAround) {
  struct Step {
    std::string_view key;
    MainMenu selected;  // after the key
  };
  using enum MainMenu;
  const std::vector<Step> steps = {
      {keys::kLeft, kExit},         {keys::kRight, kConfiguration},
      {keys::kRight, kNodeSetup},   {keys::kRight, kDocumentation},
      {keys::kRight, kExit},        {keys::kRight, kConfiguration},
      {keys::kLeftSs3, kExit},      {keys::kLeft, kDocumentation},
      {keys::kLeft, kNodeSetup},    {keys::kRightSs3, kDocumentation},
      {keys::kLeftSs3, kNodeSetup}, {keys::kLeft, kConfiguration},
  };
  for (const Step& step : steps) {
    term_.Send(step.key);
    ASSERT_TRUE(WaitForSelected(step.selected))
        << "after the key moving to " << PlaceOf(step.selected).title;
  }
}

TEST_F(MainScreenE2eTest, CapitalKAndMActAsArrowsOtherKeysDoNothing) {
  term_.Send("K");
  ASSERT_TRUE(WaitForSelected(MainMenu::kExit));
  term_.Send("M");
  ASSERT_TRUE(WaitForSelected(MainMenu::kConfiguration));
  // None of these may move the selection: the Right after them must select
  // Node Setup, not anything else.
  for (const std::string_view key : {"k", "m", "x", " ", "2", "\t"}) term_.Send(key);
  term_.Send(keys::kEscape);
  term_.Pump(milliseconds(300));
  term_.Send(keys::kUp);
  term_.Send(keys::kDown);
  term_.Send(keys::kF1);
  term_.Pump(milliseconds(300));
  term_.Send(keys::kRight);
  ASSERT_TRUE(WaitForSelected(MainMenu::kNodeSetup));
}

TEST_F(MainScreenE2eTest, ComingBackFromNodeSetupSelectsConfiguration) {
  ASSERT_TRUE(OpenNodeSetup(term_));
  term_.Send(keys::kEscape);
  EXPECT_TRUE(WaitForGrid(term_, MainScreenWith(MainMenu::kConfiguration), kNoticeAnimates));
}

TEST_F(MainScreenE2eTest, ExitShowsTheFarewellAndRestoresTheTerminal) {
  // The farewell as the program draws it headless, after Left and Enter.
  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  h.keyboard.Type(test::kLeft);
  h.keyboard.Type(test::kEnter);
  ASSERT_EQ(MainScreen(program), ScreenId::kExit);
  ASSERT_EQ(ExitSequence(program), ScreenId::kEnded);

  ASSERT_TRUE(ChooseExit(term_));
  EXPECT_EQ(term_.WaitForExit(), 0);
  // The farewell stays on the screen after the end.
  EXPECT_TRUE(ShowsGrid(term_, h.console.grid()));

  // The terminal as it was: modes back, cursor shown where the program left
  // it, the main screen never on an alternate screen.
  const termios& before = term_.ModesAtStart();
  const termios after = term_.ModesNow();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_TRUE(term_.CursorEverHidden());
  EXPECT_TRUE(term_.CursorVisible());
  EXPECT_EQ(term_.CursorPosition(),
            std::make_pair(h.console.state().row, h.console.state().column));
  EXPECT_FALSE(term_.AltScreenEverUsed());

  // Nothing was edited: no question was asked and the site file stays empty.
  EXPECT_EQ(ReadFile(term_.File("DA.CFG")), std::string());
  EXPECT_EQ(term_.RawOutput().find("Save configuration"), std::string::npos);
}

// Without a terminal on both sides the program refuses to start: one line on
// standard error, a non-zero exit, and nothing drawn or changed.
TEST(NotATerminalE2eTest, RefusesToStart) {
  for (const bool redirect_stdin : {true, false}) {
    SCOPED_TRACE(redirect_stdin ? "stdin from /dev/null" : "stdout to a file");
    StartedProgram term;
    StartOptions options;
    if (redirect_stdin) {
      options.stdin_file = "/dev/null";
    } else {
      options.stdout_file = term.File("out");
    }
    ASSERT_TRUE(term.Start(options));
    const std::optional<int> status = term.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);

    // Standard error stays on the pty: exactly one line there, and no
    // control sequence of any kind.
    const std::string& err = term.RawOutput();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
    EXPECT_FALSE(ReadFile(term.File("DA.CFG")).has_value());
    if (!redirect_stdin) {
      EXPECT_EQ(ReadFile(term.File("out")), std::string());
    }
  }
}

}  // namespace
}  // namespace dacfg::e2e
