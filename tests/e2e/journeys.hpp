// SPDX-License-Identifier: MIT
// The ways through the screens that the end-to-end tests, the fault runs and
// the screen capture tool share: waiting for the main screen, moving along
// its menu, opening its boxes and the documentation, leaving through Exit,
// and looking at the terminal the program leaves behind.
//
// The steps take a PtyHarness or a DoorHarness (the program as a door).
// Every wait names the caller's line when it times out. The steps of the way
// out give a ::testing::AssertionResult that names the step that failed:
//
//   ASSERT_TRUE(LeaveWithoutSaving(term));
//   EXPECT_EQ(term.WaitForExit(), 0);
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <source_location>
#include <string>
#include <string_view>

#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {

inline const std::string kMenuBar =
    "  Configuration     Node Setup     Documentation                          Exit  ";
inline const std::string kConfigurationHint = "Setup configuration file";
inline const std::string kBanner = " Dial-Atlas Configuration Utility ";
inline const std::string kExitHint = "Exit and Save config file";
inline const std::string kSaveQuestion = "Save configuration (Y/N)";
inline const std::string kDocumentationTitle = "The ULTIMATE in On-Line BBS Lists";
inline const std::string kDocumentationPrompt = " Press [ENTER] to continue or [ESC] to quit ";

// The four menus of the main screen, left to right: each title and where
// its hint stands on row 22.
enum class MainMenu { kConfiguration, kNodeSetup, kDocumentation, kExit };
struct MenuPlace {
  std::string title;
  std::string hint;
  int hint_column;
};
inline const std::array<MenuPlace, 4> kMenuPlaces = {{
    {"Configuration", kConfigurationHint, 28},
    {"Node Setup", "Setup Nodes", 35},
    {"Documentation", "Read documentation", 32},
    {"Exit", kExitHint, 28},
}};
inline const MenuPlace& PlaceOf(MainMenu menu) {
  return kMenuPlaces[static_cast<std::size_t>(menu)];
}

// Every row of the screen, each ended by a newline.
inline std::string ScreenText(const PtyHarness& term) {
  std::string all;
  for (int row = 1; row <= term.rows(); ++row) all += term.RowText(row) + "\n";
  return all;
}

// The main screen drawn, Configuration's hint on row 22.
inline bool WaitForMainScreen(auto& term, milliseconds timeout = kDefaultTimeout,
                              std::source_location where = std::source_location::current()) {
  return term.WaitForText(22, 28, kConfigurationHint, timeout, where) &&
         term.WaitForText(15, 24, kBanner, timeout, where);
}

// The menu bar shown and the hint of `menu` alone on row 22. (The text
// alone: the highlight's colours differ between terminal types.)
inline bool WaitForMenu(auto& term, MainMenu menu, milliseconds timeout = kDefaultTimeout,
                        std::source_location where = std::source_location::current()) {
  const MenuPlace& place = PlaceOf(menu);
  std::string hint_row(static_cast<std::size_t>(place.hint_column - 1), ' ');
  hint_row += place.hint;
  hint_row.resize(80, ' ');
  return term.WaitUntil(
      [&] { return term.TextAt(22, 1, 80) == hint_row && term.TextAt(2, 1, 80) == kMenuBar; },
      "the menu bar and the hint \"" + place.hint + "\"", timeout, where);
}

// From the main screen with Configuration selected: Right until `menu` is
// selected, each step seen before the next.
inline bool SelectMenu(auto& term, MainMenu menu, milliseconds timeout = kDefaultTimeout,
                       std::source_location where = std::source_location::current()) {
  for (int m = 1; m <= static_cast<int>(menu); ++m) {
    term.Send(keys::kRight);
    if (!WaitForMenu(term, static_cast<MainMenu>(m), timeout, where)) return false;
  }
  return true;
}

// From the main screen: the Site Info box with line 1 selected.
inline bool OpenSiteInfo(auto& term, milliseconds timeout = kDefaultTimeout,
                         std::source_location where = std::source_location::current()) {
  term.Send(keys::kEnter);
  return term.WaitForText(6, 34, " Site Info ", timeout, where) &&
         term.WaitForText(22, 23, "Enter SysOp's first name (No Alias)", timeout, where);
}

// From the main screen: the Node Setup box of node 1, line 1 selected.
inline bool OpenNodeSetup(auto& term, milliseconds timeout = kDefaultTimeout,
                          std::source_location where = std::source_location::current()) {
  if (!SelectMenu(term, MainMenu::kNodeSetup, timeout, where)) return false;
  term.Send(keys::kEnter);
  return term.WaitForText(6, 33, " Node 1 Setup ", timeout, where) &&
         term.WaitForText(22, 27, "Drop file location & name ", timeout, where);
}

// From the main screen: the documentation's title page with its prompt.
inline bool OpenDocumentation(auto& term, milliseconds timeout = kDefaultTimeout,
                              std::source_location where = std::source_location::current()) {
  if (!SelectMenu(term, MainMenu::kDocumentation, timeout, where)) return false;
  term.Send(keys::kEnter);
  return term.WaitForText(10, 24, kDocumentationTitle, timeout, where) &&
         term.WaitForText(22, 18, kDocumentationPrompt, timeout, where);
}

// From the main screen: Left to Exit, and Enter on it. With nothing edited
// the program ends; otherwise it asks whether to save.
inline ::testing::AssertionResult ChooseExit(
    auto& term, milliseconds timeout = kDefaultTimeout,
    std::source_location where = std::source_location::current()) {
  term.Send(keys::kLeft);
  if (!WaitForMenu(term, MainMenu::kExit, timeout, where)) {
    return ::testing::AssertionFailure() << "Left from the main screen: Exit not selected";
  }
  term.Send(keys::kEnter);
  return ::testing::AssertionSuccess();
}

// From the main screen: Exit, and the save question answered.
inline ::testing::AssertionResult AnswerSave(
    auto& term, std::string_view answer, milliseconds timeout = kDefaultTimeout,
    std::source_location where = std::source_location::current()) {
  if (::testing::AssertionResult chosen = ChooseExit(term, timeout, where); !chosen) return chosen;
  if (!term.WaitForText(6, 28, kSaveQuestion, timeout, where)) {
    return ::testing::AssertionFailure()
           << "Enter on Exit: no \"" << kSaveQuestion << "\" at row 6, column 28";
  }
  term.Send(answer);
  return ::testing::AssertionSuccess();
}

// From a box of the main screen: Escape back to the main screen, Exit, and
// N to the save question. The program ends then; the caller waits for it.
inline ::testing::AssertionResult LeaveWithoutSaving(
    auto& term, milliseconds timeout = kDefaultTimeout,
    std::source_location where = std::source_location::current()) {
  term.Send(keys::kEscape);
  if (!WaitForMainScreen(term, timeout, where)) {
    return ::testing::AssertionFailure() << "Escape: the main screen did not come back";
  }
  return AnswerSave(term, "n", timeout, where);
}

// The terminal is as it was before the program started, cursor shown.
inline void ExpectTerminalRestored(const PtyHarness& term,
                                   std::source_location where = std::source_location::current()) {
  SCOPED_TRACE(::testing::Message() << "from line " << where.line());
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
  EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
  EXPECT_EQ(term.ModesNow().c_oflag, term.ModesAtStart().c_oflag);
  EXPECT_TRUE(term.CursorVisible());
}

}  // namespace dacfg::e2e
