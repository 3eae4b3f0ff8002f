#include "screens/exit_sequence.hpp"

#include <array>

#include "records/site_config.hpp"
#include "screens/main_screen.hpp"

namespace dacfg {

const Text kMakerWebAddress = "http://www.vondrelix.example/";

namespace {

struct NoticePiece {
  const char* text;
  int colour;
};

// 4, 1, 12, 4, 1, 3 and 35 characters: 60 in all, ending in column 75.
constexpr std::array<NoticePiece, 7> kFarewellNotice = {{
    {"Made", 9},
    {" ", 11},
    {"by Vondrelix", 9},
    {" Dev", 11},
    {".", 9},
    {" - ", 11},
    {"Thank you for choosing our software", 9},
}};

void SaveQuestion(Program& program) {
  Console& console = program.console;
  DrawMainScreen(console);
  console.SetColours(11, 1);
  console.MoveCursor(5, 26);
  console.PrintLine("\xC9" + RepeatChar(26, 0xC4) + "\xBB");
  console.MoveCursor(6, 26);
  console.PrintLine("\xBA Save configuration (Y/N) \xBA");
  console.MoveCursor(7, 26);
  console.PrintLine("\xC8" + RepeatChar(26, 0xC4) + "\xBC");
  for (;;) {
    program.state.LastKey = console.WaitKey();
    const Text answer = UpperCase(program.state.LastKey);
    if (answer == "Y") {
      SaveSiteConfig(program.files, program.state);
      return;
    }
    if (answer == "N") return;
  }
}

}  // namespace

void FarewellScreen(Console& console) {
  console.SetColours(1, 0);
  console.ClearScreen();
  console.SetColours(11);
  console.PrintLine(Spaces(11) + "Be sure to visit the Official Vondrelix Development web site");
  console.SetColours(10);
  console.PrintLine(Spaces(17) + kMakerWebAddress);
  console.SetColours(12, 0);
  console.MoveCursor(4, 1);
  console.PrintText(Spaces(4));
  console.PrintText("Dial-Atlas ");
  for (std::size_t i = 0; i < kFarewellNotice.size(); ++i) {
    console.SetColours(kFarewellNotice[i].colour, 0);
    if (i + 1 < kFarewellNotice.size()) {
      console.PrintText(kFarewellNotice[i].text);
    } else {
      console.PrintLine(kFarewellNotice[i].text);
    }
  }
  console.SetColours(7, 0);
  console.MoveCursor(20, 1);
}

ScreenId ExitSequence(Program& program) {
  if (program.state.ConfigChanged != 0) SaveQuestion(program);
  FarewellScreen(program.console);
  return ScreenId::kEnded;
}

}  // namespace dacfg
