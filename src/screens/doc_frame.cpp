#include "screens/doc_frame.hpp"

#include <array>

#include "console/cp437.hpp"
#include "console/key_prompt.hpp"

namespace dacfg {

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
  console.SetColours(1, 0);
  console.ClearScreen();
  console.PrintLine("");
  console.SetColours(12, 0);
  for (const char* row : kTitleLogo) console.PrintLine(FromUtf8(row));
  for (int i = 0; i < 4; ++i) console.PrintLine("");
  console.SetColours(11, 0);
  console.PrintLine(Join(Spaces(23), kTitleTagline));
  console.PrintLine("");
  console.SetColours(10, 0);
  console.PrintLine(Join(Spaces(10), kTitleNotice));
}

void DocHeader(Console& console) {
  console.MoveCursor(2, 3);
  console.SetColours(0, 1);
  console.PrintLine(Join("\xDA", RepeatChar(74, 0xC4)));  // ┌─
  console.MoveCursor(2, 78);
  console.SetColours(11, 1);
  console.PrintLine("\xBF");  // ┐
  console.MoveCursor(3, 3);
  console.SetColours(0, 1);
  console.PrintLine("\xB3");  // │
  console.MoveCursor(3, 4);
  console.SetColours(14, 1);
  console.PrintLine(
      Join(Join(Spaces(15), "Dial-Atlas On-Line BBS List Documentation"), Spaces(19)));
  console.MoveCursor(3, 78);
  console.SetColours(11, 1);
  console.PrintLine("\xB3");  // │
  console.MoveCursor(4, 3);
  console.SetColours(0, 1);
  console.PrintLine("\xC0");  // └
  console.MoveCursor(4, 4);
  console.SetColours(11, 1);
  console.PrintLine(Join(RepeatChar(74, 0xC4), "\xD9"));  // ─┘
  console.SetColours(11, 0);
}

void DocPageFrame(Console& console, const Text& heading) {
  console.SetColours(11, 0);
  console.ClearScreen();
  DocHeader(console);
  console.MoveCursor(7, 1);
  console.SetColours(15, 0);
  console.PrintLine(heading);
  console.SetColours(13, 0);
  console.PrintLine(RepeatChar(48, 0xDF));  // ▀
  console.SetColours(11, 0);
  console.PrintLine("");
}

DocPromptResult DocPagePrompt(Console& console) {
  for (;;) {
    console.MoveCursor(22, 62);
    console.SetColours(8, 0);
    console.PrintLine("\xDC");  // ▄
    console.MoveCursor(23, 19);
    console.PrintLine(RepeatChar(44, 223));  // ▀
    const Text key = KeyPrompt(console, {kDocPromptText, 13, 11, 3, 4, "", 22, 18});
    if (key == "\r") {
      console.SetColours(11, 0);
      return DocPromptResult::kContinue;
    }
    if (key == "\x1b") return DocPromptResult::kLeave;
  }
}

}  // namespace dacfg
