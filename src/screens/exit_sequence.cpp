// SPDX-License-Identifier: MIT
#include "screens/exit_sequence.hpp"

#include <array>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "records/site_config.hpp"
#include "screens/main_screen.hpp"

namespace dacfg {

const Text kMakerWebAddress = "http://www.vondrelix.example/";

namespace {

// Plain C strings, unlike a run's Text, let the table below be a compile-time constant.
struct NoticePiece {
  const char* text;
  int colour;
};

// 4, 1, 12, 4, 1, 3 and 35 characters: 60 in all, ending in column 75.
constexpr std::array<NoticePiece, 7> kFarewellNotice = {{
    {"Made", colour::kLightBlue},
    {" ", colour::kLightCyan},
    {"by Vondrelix", colour::kLightBlue},
    {" Dev", colour::kLightCyan},
    {".", colour::kLightBlue},
    {" - ", colour::kLightCyan},
    {"Thank you for choosing our software", colour::kLightBlue},
}};

// Redraws the main screen first, so the box lies over the same picture whatever was shown before.
// The box covers rows 5 to 7 and columns 26 to 53: two sides and 26 characters between them, which
// is the length of the question with its outer blanks.
void SaveQuestion(Program& program) {
  Console& console = program.console;
  DrawMainScreen(console);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(5, 26);
  const Text side = CharText(glyph::kDoubleVertical);
  console.PrintLine(CharText(glyph::kDoubleTopLeft) + RepeatChar(26, glyph::kHorizontal) +
                    CharText(glyph::kDoubleTopRight));
  console.MoveCursor(6, 26);
  console.PrintLine(side + " Save configuration (Y/N) " + side);
  console.MoveCursor(7, 26);
  console.PrintLine(CharText(glyph::kDoubleBottomLeft) + RepeatChar(26, glyph::kHorizontal) +
                    CharText(glyph::kDoubleBottomRight));
  // UpperCase makes y and n count as well. Other keys, Enter and Escape included, are ignored and
  // the wait starts again, so the question can't be skipped or cancelled.
  for (;;) {
    const Text answer = UpperCase(console.WaitKey());
    if (answer == "Y") {
      SaveSiteConfig(program.files, program.state);
      return;
    }
    if (answer == "N") return;
  }
}

}  // namespace

void FarewellScreen(Console& console) {
  console.SetColours(colour::kBlue, colour::kBlack);
  console.ClearScreen();
  console.SetColours(colour::kLightCyan);
  console.PrintLine(Spaces(11) + "Be sure to visit the Official Vondrelix Development web site");
  console.SetColours(colour::kLightGreen);
  console.PrintLine(Spaces(17) + kMakerWebAddress);
  console.SetColours(colour::kLightRed, colour::kBlack);
  console.MoveCursor(4, 1);
  // 4 blanks and the 11 characters of the name fill columns 1 to 15, so the notice starts in
  // column 16.
  console.PrintText(Spaces(4));
  console.PrintText("Dial-Atlas ");
  for (std::size_t i = 0; i < kFarewellNotice.size(); ++i) {
    console.SetColours(kFarewellNotice[i].colour, colour::kBlack);
    if (i + 1 < kFarewellNotice.size()) {
      console.PrintText(kFarewellNotice[i].text);
    } else {
      console.PrintLine(kFarewellNotice[i].text);
    }
  }
  console.SetColours(colour::kLightGrey, colour::kBlack);
  console.MoveCursor(20, 1);
}

ScreenId ExitSequence(Program& program) {
  // The question has to come first, because the farewell clears the screen. Answering N leaves the
  // changes unsaved, yet the sequence still runs to its end.
  if (program.state.config_changed) SaveQuestion(program);
  FarewellScreen(program.console);
  return ScreenId::kEnded;
}

}  // namespace dacfg
