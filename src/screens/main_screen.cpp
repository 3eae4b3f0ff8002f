// SPDX-License-Identifier: MIT
#include "screens/main_screen.hpp"

#include <array>
#include <cstddef>

#include "base/cp437.hpp"
#include "console/key_prompt.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

namespace {

// The logo band: five rows of 78 characters (columns 2 to 79) spelling the
// maker's name in block letters, written here in UTF-8 for readability.
constexpr std::array<const char*, 5> kLogoRows = {
    "        ██   ██                      ██                 ██                    ",
    "        ██   ██   ▄▄▄▄   ▄▄▄▄▄    ▄▄▄██  ▄▄▄▄▄   ▄▄▄▄   ██  ▀▀  ▄▄  ▄▄        ",
    "        ▐█   █▌  ██  ██  ██  ██  ██  ██  ██  ▀  ██▄▄██  ██  ██   ▀██▀         ",
    "         ▀█▄█▀   ██  ██  ██  ██  ██  ██  ██     ██      ██  ██   ▄██▄         ",
    "          ▀▀▀     ▀▀▀▀   ▀▀  ▀▀   ▀▀▀▀▀  ▀▀      ▀▀▀▀   ▀▀  ▀▀  ▀▀  ▀▀        ",
};

struct MenuEntry {
  const char* title;
  int title_column;
  const char* hint;
  int hint_blanks;
  ScreenId opens;  // the screen Enter leads to
};

// MenuOf finds an entry by its position, so the order gives the menu numbers 1 to 4. title_column
// lays the title over the same words in kMenuBar, so the two must be changed together: the Node
// Setup title from column 20 has its N in column 21. hint_blanks roughly centres the hint in 80
// columns: for the first, 27 blanks and 24 characters leave 29.
constexpr std::array<MenuEntry, 4> kMenus = {{
    {.title = " Configuration ",
     .title_column = 2,
     .hint = "Setup configuration file",
     .hint_blanks = 27,
     .opens = ScreenId::kSiteInfo},
    {.title = " Node Setup ",
     .title_column = 20,
     .hint = "Setup Nodes",
     .hint_blanks = 34,
     .opens = ScreenId::kNodeSetup},
    {.title = " Documentation ",
     .title_column = 35,
     .hint = "Read documentation",
     .hint_blanks = 31,
     .opens = ScreenId::kDocumentation},
    {.title = " Exit ",
     .title_column = 74,
     .hint = "Exit and Save config file",
     .hint_blanks = 27,
     .opens = ScreenId::kExit},
}};
constexpr int kMenuCount = static_cast<int>(kMenus.size());

// Menus count from 1 and the index isn't checked, so the number must be wrapped first, as
// MainScreen does.
const MenuEntry& MenuOf(int menu) { return kMenus[static_cast<std::size_t>(menu - 1)]; }

}  // namespace

// A full row of 80 characters, so printing it again also wipes out the previous highlight.
const Text kMenuBar =
    "  Configuration     Node Setup     Documentation                          Exit  ";
const Text kMakerNotice = " Vondrelix Development - the finest BBS doors since the 1990s ";

void DrawMainScreen(Console& console) {
  console.SetColours(colour::kBlue, colour::kBlack);
  console.ClearScreen();
  const Text rule = RepeatChar(kColumns, glyph::kHorizontal);
  const Text shading = RepeatChar(kColumns, glyph::kLightShade);
  const Text light = CharText(glyph::kLightShade);

  console.MoveCursor(1, 1);
  console.PrintLine(rule);
  console.MoveCursor(2, 1);
  console.SetColours(colour::kLightMagenta, colour::kWhite);
  console.PrintLine(kMenuBar);
  console.MoveCursor(3, 1);
  console.SetColours(colour::kBlue, colour::kBlack);
  console.PrintLine(rule);
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  for (int row = 4; row <= 6; ++row) {
    console.MoveCursor(row, 1);
    console.PrintLine(shading);
  }
  // Rows 7 to 20 follow one another, each ended by its line end.
  for (const char* logo_row : kLogoRows) {
    // One shade on either side of the 78 logo characters makes a row of 80. No cursor move follows
    // until row 21, so a change in the number of logo rows would shift everything below them.
    console.SetColours(colour::kDarkGrey, colour::kBlack);
    console.PrintText(light);
    console.SetColours(colour::kLightGrey, colour::kRed);
    // In UTF-8 a block character takes three bytes; the conversion comes before printing so that
    // it fills one column.
    console.PrintText(FromUtf8(logo_row));
    console.SetColours(colour::kDarkGrey, colour::kBlack);
    console.PrintLine(light);
  }
  for (int row = 12; row <= 14; ++row) console.PrintLine(shading);
  // Row 15: 23 shades, 34 characters of title and 23 shades again make 80.
  console.PrintText(RepeatChar(23, glyph::kLightShade));
  console.SetColours(colour::kWhite, colour::kBlue);
  console.PrintText(" Dial-Atlas Configuration Utility ");
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  console.PrintLine(RepeatChar(23, glyph::kLightShade));
  for (int row = 16; row <= 20; ++row) console.PrintLine(shading);
  console.MoveCursor(21, 1);
  console.SetColours(colour::kBlue, colour::kBlack);
  console.PrintLine(rule);
}

void HighlightMenu(Console& console, int menu) {
  const MenuEntry& m = MenuOf(menu);
  // Repaints the bar that DrawMainScreen left in light magenta on white. This must come before the
  // chosen title, which is printed over it.
  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(2, 1);
  console.PrintLine(kMenuBar);
  console.MoveCursor(2, m.title_column);
  console.SetColours(colour::kWhite, colour::kLightMagenta);
  console.PrintLine(m.title);
  console.SetColours(colour::kLightCyan, colour::kBlack);
  console.MoveCursor(22, 1);
  // Hints differ in length, so the row is blanked before the new one is written.
  console.PrintLine(Spaces(kColumns));
  console.MoveCursor(22, 1);
  console.PrintLine(Join(Spaces(m.hint_blanks), m.hint));
}

KeyPromptArgs MakerNoticePrompt() {
  // The notice has 62 characters and runs from column 10 to 71, which leaves 9 columns free on
  // both sides.
  return {.text = kMakerNotice,
          .base_colour = colour::kLightMagenta,
          .highlight_colour = colour::kLightCyan,
          .tail_colour = colour::kCyan,
          .background_colour = colour::kBlue,
          .row = 18,
          .column = 10};
}

ScreenId MainScreen(Program& program) {
  Console& console = program.console;
  DrawMainScreen(console);
  // The selection is local, so entering this screen starts at the first menu again.
  int selected_menu = 1;
  HighlightMenu(console, selected_menu);
  const KeyPromptArgs notice = MakerNoticePrompt();
  for (;;) {
    const Text last_key = KeyPrompt(console, notice);
    // Called after the number has moved by 1, which may leave it at 0 or 5 for a moment: 0 becomes
    // 4 and 5 becomes 1 before HighlightMenu looks the entry up.
    const auto menu_step = [&] {
      if (selected_menu == kMenuCount + 1) selected_menu = 1;
      if (selected_menu == 0) selected_menu = kMenuCount;
      HighlightMenu(console, selected_menu);
    };
    if (IsArrow(last_key, Direction::kLeft)) {
      --selected_menu;
      menu_step();
    }
    if (IsArrow(last_key, Direction::kRight)) {
      ++selected_menu;
      menu_step();
    }
    // Keys other than Left, Right and Enter change nothing, and the loop starts the prompt again.
    if (last_key == keytext::kEnter) return MenuOf(selected_menu).opens;
  }
}

}  // namespace dacfg
