// The built program on a pseudo-terminal: the main screen, its menu, the way
// out, and how the terminal is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/pc_colours.hpp"
#include "e2e/pty_harness.hpp"
#include "support/repeat.hpp"

namespace dacfg::e2e {
namespace {

const std::string kMenuBar =
    "  Configuration     Node Setup     Documentation                          Exit  ";

struct Menu {
  int first_column;
  std::string title;
  std::string hint;
  int hint_column;
};

const std::array<Menu, 4> kMenus = {{
    {2, " Configuration ", "Setup configuration file", 28},
    {20, " Node Setup ", "Setup Nodes", 35},
    {35, " Documentation ", "Read documentation", 32},
    {74, " Exit ", "Exit and Save config file", 28},
}};

using test::Repeat;

std::string HintRow(const Menu& m) {
  std::string row(static_cast<std::size_t>(m.hint_column - 1), ' ');
  row += m.hint;
  row.resize(80, ' ');
  return row;
}

class MainScreenE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartOptions options;
    options.cwd = dir_.path();
    ASSERT_TRUE(term_.Start(options));
    ASSERT_TRUE(WaitForMenu(0));
  }

  // Waits until menu m (0-based) is highlighted on row 2 and its hint alone
  // fills row 22.
  bool WaitForMenu(int m, std::source_location where = std::source_location::current()) {
    const Menu& menu = kMenus[static_cast<std::size_t>(m)];
    return term_.WaitUntil(
        [&] {
          if (term_.RowText(22) != HintRow(menu) || term_.RowText(2) != kMenuBar) return false;
          for (int c = 1; c <= 80; ++c) {
            const bool in_title = c >= menu.first_column &&
                                  c < menu.first_column + static_cast<int>(menu.title.size());
            const Cell cell = term_.CellAt(2, c);
            if (cell.fg != colour::kWhite ||
                cell.bg != (in_title ? colour::kMagenta : colour::kBlue))
              return false;
          }
          return true;
        },
        "menu \"" + menu.title + "\" highlighted with hint \"" + menu.hint + "\"", kDefaultTimeout,
        where);
  }

  void ExpectCells(int row, int first, int last, const std::string& glyph, int fg, int bg) {
    for (int c = first; c <= last; ++c) {
      const Cell cell = term_.CellAt(row, c);
      EXPECT_EQ(cell.glyph, glyph) << "row " << row << ", column " << c;
      EXPECT_EQ(cell.fg, fg) << "row " << row << ", column " << c;
      EXPECT_EQ(cell.bg, bg) << "row " << row << ", column " << c;
    }
  }

  TempDir dir_;
  PtyHarness term_;
};

TEST_F(MainScreenE2eTest, ShowsTheMainScreenWithConfigurationSelected) {
  const std::string notice = " Vondrelix Development - the finest BBS doors since the 1990s ";
  // The notice is drawn last, after the menu and hint; it animates for as
  // long as the program waits, so the output never goes quiet.
  ASSERT_TRUE(term_.WaitForText(18, 10, notice));

  for (const int row : {1, 3, 21}) ExpectCells(row, 1, 80, "─", colour::kBlue, colour::kBlack);
  for (const int row : {4, 5, 6, 12, 13, 14, 16, 17, 19, 20})
    ExpectCells(row, 1, 80, "░", colour::kDarkGrey, colour::kBlack);

  ExpectCells(15, 1, 23, "░", colour::kDarkGrey, colour::kBlack);
  EXPECT_EQ(term_.TextAt(15, 24, 34), " Dial-Atlas Configuration Utility ");
  for (int c = 24; c <= 57; ++c) {
    EXPECT_EQ(term_.CellAt(15, c).fg, colour::kWhite) << "column " << c;
    EXPECT_EQ(term_.CellAt(15, c).bg, colour::kBlue) << "column " << c;
  }
  ExpectCells(15, 58, 80, "░", colour::kDarkGrey, colour::kBlack);

  // The notice covers columns 10 to 71 of row 18; its colours move, its
  // background stays blue, and the shading on either side stays.
  ExpectCells(18, 1, 9, "░", colour::kDarkGrey, colour::kBlack);
  for (int c = 10; c <= 71; ++c) EXPECT_EQ(term_.CellAt(18, c).bg, colour::kBlue) << "column " << c;
  ExpectCells(18, 72, 80, "░", colour::kDarkGrey, colour::kBlack);

  // The logo band: shading at both ends, block letters in light grey on red.
  const std::string blocks[] = {"█", "▀", "▄", "▌", "▐"};
  for (int row = 7; row <= 11; ++row) {
    ExpectCells(row, 1, 1, "░", colour::kDarkGrey, colour::kBlack);
    ExpectCells(row, 80, 80, "░", colour::kDarkGrey, colour::kBlack);
    int letters = 0;
    for (int c = 2; c <= 79; ++c) {
      const Cell cell = term_.CellAt(row, c);
      EXPECT_EQ(cell.bg, colour::kRed) << "row " << row << ", column " << c;
      if (cell.glyph == " ") continue;
      EXPECT_NE(std::find(std::begin(blocks), std::end(blocks), cell.glyph), std::end(blocks))
          << "row " << row << ", column " << c << ": " << cell.glyph;
      EXPECT_EQ(cell.fg, colour::kLightGrey) << "row " << row << ", column " << c;
      EXPECT_TRUE(c >= 5 && c <= 76) << "row " << row << ", column " << c;
      ++letters;
    }
    EXPECT_GT(letters, 0) << "row " << row;
  }

  EXPECT_EQ(term_.TextAt(22, 28, 24), "Setup configuration file");
  for (int c = 28; c <= 51; ++c) {
    EXPECT_EQ(term_.CellAt(22, c).fg, colour::kLightCyan) << "column " << c;
    EXPECT_EQ(term_.CellAt(22, c).bg, colour::kBlack) << "column " << c;
  }
  for (const int row : {23, 24, 25}) {
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(term_.CellAt(row, c).glyph, " ") << "row " << row << ", column " << c;
      EXPECT_EQ(term_.CellAt(row, c).bg, colour::kBlack) << "row " << row << ", column " << c;
    }
  }

  EXPECT_FALSE(term_.CursorVisible());
  EXPECT_FALSE(term_.AltScreenEverUsed());
  EXPECT_TRUE(term_.Running());
}

TEST_F(MainScreenE2eTest, StartingWithoutSiteFileCreatesItEmpty) {
  const auto site = ReadFile(dir_.File("DA.CFG"));
  ASSERT_TRUE(site.has_value());
  EXPECT_EQ(site->size(), 0u);
  EXPECT_FALSE(ReadFile(dir_.File("Node.cfg")).has_value());
}

TEST_F(MainScreenE2eTest, ArrowsMoveTheSelectionWithWrapAround) {
  struct Step {
    std::string_view key;
    int menu;  // 0-based, selected after the key
  };
  const std::vector<Step> steps = {
      {keys::kLeft, 3},  {keys::kRight, 0},    {keys::kRight, 1},   {keys::kRight, 2},
      {keys::kRight, 3}, {keys::kRight, 0},    {keys::kLeftSs3, 3}, {keys::kLeft, 2},
      {keys::kLeft, 1},  {keys::kRightSs3, 2}, {keys::kLeftSs3, 1}, {keys::kLeft, 0},
  };
  for (const Step& step : steps) {
    term_.Send(step.key);
    ASSERT_TRUE(WaitForMenu(step.menu)) << "after the key moving to " << kMenus[step.menu].title;
  }
}

TEST_F(MainScreenE2eTest, CapitalKAndMActAsArrowsOtherKeysDoNothing) {
  term_.Send("K");
  ASSERT_TRUE(WaitForMenu(3));
  term_.Send("M");
  ASSERT_TRUE(WaitForMenu(0));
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
  ASSERT_TRUE(WaitForMenu(1));
}

TEST_F(MainScreenE2eTest, ComingBackFromNodeSetupSelectsConfiguration) {
  term_.Send(keys::kRight);
  ASSERT_TRUE(WaitForMenu(1));
  term_.Send(keys::kEnter);
  ASSERT_TRUE(term_.WaitUntil(
      [&] {
        for (int row = 1; row <= 25; ++row) {
          if (term_.RowText(row).find("Exit Node Setup") != std::string::npos) return true;
        }
        return false;
      },
      "the Node Setup screen"));
  term_.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMenu(0));
  ExpectCells(1, 1, 80, "─", colour::kBlue, colour::kBlack);
  ExpectCells(4, 1, 80, "░", colour::kDarkGrey, colour::kBlack);
}

TEST_F(MainScreenE2eTest, ExitShowsTheFarewellAndRestoresTheTerminal) {
  term_.Send(keys::kLeft);
  ASSERT_TRUE(WaitForMenu(3));
  term_.Send(keys::kEnter);
  EXPECT_EQ(term_.WaitForExit(), 0);

  // The farewell stays on the screen after the end.
  const std::string farewell = "Be sure to visit the Official Vondrelix Development web site";
  EXPECT_EQ(term_.RowText(1), Repeat(" ", 11) + farewell + Repeat(" ", 9));
  for (int c = 12; c <= 71; ++c)
    EXPECT_EQ(term_.CellAt(1, c).fg, colour::kLightCyan) << "column " << c;
  EXPECT_EQ(term_.TextAt(2, 1, 17), Repeat(" ", 17));
  EXPECT_NE(term_.CellAt(2, 18).glyph, " ");
  EXPECT_EQ(term_.CellAt(2, 18).fg, colour::kLightGreen);
  EXPECT_EQ(term_.TextAt(3, 1, 80), Repeat(" ", 80));
  EXPECT_EQ(term_.TextAt(4, 1, 15), "    Dial-Atlas ");
  for (int c = 5; c <= 15; ++c)
    EXPECT_EQ(term_.CellAt(4, c).fg, colour::kLightRed) << "column " << c;
  // Seven pieces of 4, 1, 12, 4, 1, 3 and 35 characters from column 16.
  const int lengths[] = {4, 1, 12, 4, 1, 3, 35};
  const int colours[] = {colour::kLightBlue, colour::kLightCyan, colour::kLightBlue,
                         colour::kLightCyan, colour::kLightBlue, colour::kLightCyan,
                         colour::kLightBlue};
  int column = 16;
  for (int piece = 0; piece < 7; ++piece) {
    for (int i = 0; i < lengths[piece]; ++i, ++column) {
      EXPECT_EQ(term_.CellAt(4, column).fg, colours[piece]) << "column " << column;
      EXPECT_EQ(term_.CellAt(4, column).bg, colour::kBlack) << "column " << column;
    }
  }
  EXPECT_NE(term_.CellAt(4, 75).glyph, " ");
  EXPECT_EQ(term_.TextAt(4, 76, 5), "     ");
  for (int row = 5; row <= 25; ++row) EXPECT_EQ(term_.RowText(row), Repeat(" ", 80));

  // The terminal as it was: modes back, cursor shown where the program left
  // it (row 20, column 1), the main screen never on an alternate screen.
  const termios& before = term_.ModesAtStart();
  const termios after = term_.ModesNow();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_TRUE(term_.CursorEverHidden());
  EXPECT_TRUE(term_.CursorVisible());
  EXPECT_EQ(term_.CursorPosition(), std::make_pair(20, 1));
  EXPECT_FALSE(term_.AltScreenEverUsed());

  // Nothing was edited: no question was asked and the site file stays empty.
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), std::string());
  EXPECT_EQ(term_.RawOutput().find("Save configuration"), std::string::npos);
}

// Without a terminal on both sides the program refuses to start: one line on
// standard error, a non-zero exit, and nothing drawn or changed.
TEST(NotATerminalE2eTest, RefusesToStart) {
  for (const bool redirect_stdin : {true, false}) {
    SCOPED_TRACE(redirect_stdin ? "stdin from /dev/null" : "stdout to a file");
    TempDir dir;
    StartOptions options;
    options.cwd = dir.path();
    if (redirect_stdin) {
      options.stdin_file = "/dev/null";
    } else {
      options.stdout_file = dir.File("out");
    }
    PtyHarness term;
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
    EXPECT_FALSE(ReadFile(dir.File("DA.CFG")).has_value());
    if (!redirect_stdin) {
      EXPECT_EQ(ReadFile(dir.File("out")), std::string());
    }
  }
}

}  // namespace
}  // namespace dacfg::e2e
