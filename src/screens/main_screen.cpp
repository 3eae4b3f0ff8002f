#include "screens/main_screen.hpp"

#include <array>

#include "console/cp437.hpp"
#include "console/key_prompt.hpp"
#include "screens/doc_viewer.hpp"

namespace dacfg {

namespace {

// Code-page-437 bytes of the glyphs drawn here.
constexpr char kLight = '\xB0';       // ░
constexpr char kHorizontal = '\xC4';  // ─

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
};

constexpr std::array<MenuEntry, 4> kMenus = {{
    {" Configuration ", 2, "Setup configuration file", 27},
    {" Node Setup ", 20, "Setup Nodes", 34},
    {" Documentation ", 35, "Read documentation", 31},
    {" Exit ", 74, "Exit and Save config file", 27},
}};

}  // namespace

const Text kMenuBar =
    "  Configuration     Node Setup     Documentation                          Exit  ";
const Text kMakerNotice = " Vondrelix Development - the finest BBS doors since the 1990s ";

void DrawMainScreen(Console& console) {
  console.SetColours(1, 0);
  console.ClearScreen();
  const Text rule = RepeatChar(80, static_cast<unsigned char>(kHorizontal));
  const Text shading = RepeatChar(80, static_cast<unsigned char>(kLight));
  const Text light = CharText(static_cast<unsigned char>(kLight));

  console.MoveCursor(1, 1);
  console.PrintLine(rule);
  console.MoveCursor(2, 1);
  console.SetColours(13, 15);
  console.PrintLine(kMenuBar);
  console.MoveCursor(3, 1);
  console.SetColours(1, 0);
  console.PrintLine(rule);
  console.SetColours(8, 0);
  for (int row = 4; row <= 6; ++row) {
    console.MoveCursor(row, 1);
    console.PrintLine(shading);
  }
  // Rows 7 to 20 follow one another, each ended by its line end.
  for (const char* logo_row : kLogoRows) {
    console.SetColours(8, 0);
    console.PrintText(light);
    console.SetColours(7, 4);
    console.PrintText(FromUtf8(logo_row));
    console.SetColours(8, 0);
    console.PrintLine(light);
  }
  for (int row = 12; row <= 14; ++row) console.PrintLine(shading);
  console.PrintText(RepeatChar(23, static_cast<unsigned char>(kLight)));
  console.SetColours(15, 1);
  console.PrintText(" Dial-Atlas Configuration Utility ");
  console.SetColours(8, 0);
  console.PrintLine(RepeatChar(23, static_cast<unsigned char>(kLight)));
  for (int row = 16; row <= 20; ++row) console.PrintLine(shading);
  console.MoveCursor(21, 1);
  console.SetColours(1, 0);
  console.PrintLine(rule);
}

void HighlightMenu(Console& console, int menu) {
  const MenuEntry& m = kMenus[static_cast<std::size_t>(menu - 1)];
  console.SetColours(15, 1);
  console.MoveCursor(2, 1);
  console.PrintLine(kMenuBar);
  console.MoveCursor(2, m.title_column);
  console.SetColours(15, 13);
  console.PrintLine(m.title);
  console.SetColours(11, 0);
  console.MoveCursor(22, 1);
  console.PrintLine(Spaces(80));
  console.MoveCursor(22, 1);
  console.PrintLine(Join(Spaces(m.hint_blanks), m.hint));
}

ScreenId MainScreen(Program& program) {
  Console& console = program.console;
  ProgramState& s = program.state;
  for (;;) {
    DrawMainScreen(console);
    s.SelectedMenu = 1;
    HighlightMenu(console, s.SelectedMenu);
    for (;;) {
      s.LastKey = KeyPrompt(console, {kMakerNotice, 13, 11, 3, 1, "", 18, 10});
      const auto menu_step = [&] {
        if (s.SelectedMenu == 5) s.SelectedMenu = 1;
        if (s.SelectedMenu == 0) s.SelectedMenu = 4;
        HighlightMenu(console, s.SelectedMenu);
      };
      if (ContainsText(s.LastKey, "K")) {
        --s.SelectedMenu;
        menu_step();
      }
      if (ContainsText(s.LastKey, "M")) {
        ++s.SelectedMenu;
        menu_step();
      }
      if (s.LastKey == "\r") {
        switch (s.SelectedMenu) {
          case 1:
            return ScreenId::kSiteInfo;
          case 2:
            return ScreenId::kNodeSetup;
          case 3:
            break;
          default:
            return ScreenId::kExit;
        }
        DocViewer(console);
        break;  // the main screen afresh, Configuration selected
      }
    }
  }
}

}  // namespace dacfg
