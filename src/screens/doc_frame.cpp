// SPDX-License-Identifier: MIT
#include "screens/doc_frame.hpp"

#include <array>

#include "base/cp437.hpp"
#include "console/key_prompt.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

// Draws the fixed parts of the documentation screens: a title page, a boxed header, the frame of a
// page, and the prompt at its foot. DocPageFrame clears the screen and calls DocHeader before it
// writes the heading, and leaves the cursor and colours ready for the page's text. DocPagePrompt
// then holds the page until Enter or Escape. Positions are fixed for an 80-column screen, so texts
// and their padding must change together.
const Text kDocPromptText = " Press [ENTER] to continue or [ESC] to quit ";

namespace {

// The product name in block letters, glyphs from column 3; the first row is
// 77 characters long, the other three 75. Written in UTF-8 for readability.
constexpr std::array<const char*, 4> kTitleLogo = {
    "  █████▄  ██  ▄████▄  ██            ▄████▄  ██████  ██      ▄████▄  ▄████████",
    "  ██  ██  ██  ██  ██  ██      ▄▄▄▄  ██  ██    ██    ██      ██  ██  ██▄▄▄▄▄",
    "  ██  ██  ██  ██████  ██      ▀▀▀▀  ██████    ██    ██      ██████   ▀▀▀▀██",
    "  █████▀  ██  ██  ██  ██████        ██  ██    ██    ██████  ██  ██  ▀█████▀",
};

const Text kTitleTagline = "The ULTIMATE in On-Line BBS Lists";
const Text kTitleNotice = "Copyright (c) by Vondrelix Development. All rights reserved";

}  // namespace

void DocTitlePage(Console& console) {
  console.SetColours(colour::kBlue, colour::kBlack);
  console.ClearScreen();
  console.PrintLine("");
  console.SetColours(colour::kLightRed, colour::kBlack);
  // Converted first, because a block glyph takes three bytes in UTF-8 but one cell on the screen.
  for (const char* row : kTitleLogo) console.PrintLine(FromUtf8(row));
  for (int i = 0; i < 4; ++i) console.PrintLine("");
  console.SetColours(colour::kLightCyan, colour::kBlack);
  // Centred: 23 blanks, 33 characters and 24 columns left over make 80.
  console.PrintLine(Join(Spaces(23), kTitleTagline));
  console.PrintLine("");
  console.SetColours(colour::kLightGreen, colour::kBlack);
  console.PrintLine(Join(Spaces(10), kTitleNotice));
}

void DocHeader(Console& console) {
  console.MoveCursor(2, 3);
  console.SetColours(colour::kBlack, colour::kBlue);
  // The corner and 74 lines fill columns 3 to 77, leaving 78 for the right corner, which has
  // another colour and so is printed apart.
  console.PrintLine(Join(CharText(glyph::kTopLeft), RepeatChar(74, glyph::kHorizontal)));
  console.MoveCursor(2, 78);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.PrintLine(CharText(glyph::kTopRight));
  console.MoveCursor(3, 3);
  console.SetColours(colour::kBlack, colour::kBlue);
  console.PrintLine(CharText(glyph::kVertical));
  console.MoveCursor(3, 4);
  console.SetColours(colour::kYellow, colour::kBlue);
  // 15 + 41 + 19 = 75 characters from column 4 reach column 78, so the right edge must be drawn
  // after this line.
  console.PrintLine(Join(Spaces(15), "Dial-Atlas On-Line BBS List Documentation", Spaces(19)));
  console.MoveCursor(3, 78);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.PrintLine(CharText(glyph::kVertical));
  console.MoveCursor(4, 3);
  console.SetColours(colour::kBlack, colour::kBlue);
  console.PrintLine(CharText(glyph::kBottomLeft));
  console.MoveCursor(4, 4);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  // Here the 74 lines start at column 4 and end at 77, so the corner falls in column 78 under the
  // right edge.
  console.PrintLine(Join(RepeatChar(74, glyph::kHorizontal), CharText(glyph::kBottomRight)));
  console.SetColours(colour::kLightCyan, colour::kBlack);
}

void DocPageFrame(Console& console, const Text& heading) {
  console.SetColours(colour::kLightCyan, colour::kBlack);
  console.ClearScreen();
  DocHeader(console);
  console.MoveCursor(7, 1);
  console.SetColours(colour::kWhite, colour::kBlack);
  console.PrintLine(heading);
  console.SetColours(colour::kLightMagenta, colour::kBlack);
  console.PrintLine(RepeatChar(48, glyph::kUpperHalfBlock));
  console.SetColours(colour::kLightCyan, colour::kBlack);
  // With a heading of one row, the rule is on row 8 and this blank on row 9, so the text starts on
  // row 10.
  console.PrintLine("");
}

DocPromptResult DocPagePrompt(Console& console) {
  // Any other key draws the shadow and the prompt again and waits once more.
  for (;;) {
    // The prompt's 44 characters fill columns 18 to 61 of row 22. Its shadow is this half block in
    // column 62 and the row below, moved one to the right, in columns 19 to 62.
    console.MoveCursor(22, 62);
    console.SetColours(colour::kDarkGrey, colour::kBlack);
    console.PrintLine(CharText(glyph::kLowerHalfBlock));
    console.MoveCursor(23, 19);
    console.PrintLine(RepeatChar(44, glyph::kUpperHalfBlock));
    const Text key = KeyPrompt(console, {.text = kDocPromptText,
                                         .base_colour = colour::kLightMagenta,
                                         .highlight_colour = colour::kLightCyan,
                                         .tail_colour = colour::kCyan,
                                         .background_colour = colour::kRed,
                                         .row = 22,
                                         .column = 18});
    if (key == keytext::kEnter) {
      // Sets the colours of page text again for a caller that goes on printing; leaving does not
      // reset them.
      console.SetColours(colour::kLightCyan, colour::kBlack);
      return DocPromptResult::kContinue;
    }
    if (key == keytext::kEscape) return DocPromptResult::kLeave;
  }
}

}  // namespace dacfg
