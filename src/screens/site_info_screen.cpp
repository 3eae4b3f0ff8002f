#include "screens/site_info_screen.hpp"

#include <array>

#include "console/line_editor.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"

namespace dacfg {

namespace {

constexpr int kLineCount = 5;
constexpr int kValueWidth = 40;

struct SiteLine {
  int row;
  int label_column;
  const char* label;
  int value_column;  // 0: the line has no value
  const char* hint;  // nullptr: no hint
};

constexpr std::array<SiteLine, kLineCount> kLines = {{
    {7, 7, "SysOp First Name:", 25, "Enter SysOp's first name (No Alias)"},
    {9, 7, "SysOp Last Name :", 25, "Enter SysOp's last name (No Alias)"},
    {11, 7, "BBS Name        :", 25, "Enter Bulletin Board name"},
    {13, 7, "Upload Toggle (YES=On NO=Off):", 38, "Upload toggle switch (YES=ON NO=OFF)"},
    {15, 31, " Exit configuration ", 0, nullptr},
}};

constexpr std::array<int, kLineCount> kHintIndent = {22, 22, 27, 22, 0};

// The value shown on line 1 to 4.
Text& ValueOf(ProgramState& s, int line) {
  switch (line) {
    case 1:
      return s.SysopFirstName;
    case 2:
      return s.SysopLastName;
    case 3:
      return s.BbsName;
    default:
      return s.UploadToggle;
  }
}

const Text kBoxSide = CharText(glyph::kDoubleVertical);
const Text kEmptyBoxLine = kBoxSide + Spaces(70) + kBoxSide;

void BoxLine(Console& console, int row, const Text& text) {
  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(row, 5);
  console.PrintLine(text);
}

void Value(Console& console, int row, int column, const Text& value) {
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(row, column);
  console.PrintLine(value);
}

void BlankHintRow(Console& console) {
  console.SetColours(colour::kBlue, colour::kBlack);
  console.MoveCursor(22, 1);
  console.PrintLine(Spaces(kColumns));
}

void SelectedLabel(Console& console, int line) {
  const SiteLine& l = kLines[line - 1];
  console.SetColours(colour::kBlue, colour::kWhite);
  console.MoveCursor(l.row, l.label_column);
  console.PrintLine(l.label);
  if (l.hint != nullptr) {
    console.SetColours(colour::kLightCyan, colour::kBlack);
    console.MoveCursor(22, 1);
    console.PrintLine(Spaces(kHintIndent[line - 1]) + l.hint);
  }
}

void DrawSiteInfoScreen(Program& program) {
  Console& console = program.console;
  ProgramState& s = program.state;
  BoxLine(console, 6,
          CharText(glyph::kDoubleTopLeft) + RepeatChar(70, glyph::kHorizontal) +
              CharText(glyph::kDoubleTopRight));
  console.MoveCursor(6, 34);
  console.PrintLine(" Site Info ");
  BoxLine(console, 7, kBoxSide + " SysOp First Name:" + Spaces(52) + kBoxSide);
  Value(console, 7, 25, s.SysopFirstName);
  BoxLine(console, 8, kEmptyBoxLine);
  BoxLine(console, 9, kBoxSide + " SysOp Last Name :" + Spaces(52) + kBoxSide);
  Value(console, 9, 25, s.SysopLastName);
  BoxLine(console, 10, kEmptyBoxLine);
  BoxLine(console, 11, kBoxSide + " BBS Name        :" + Spaces(52) + kBoxSide);
  Value(console, 11, 25, s.BbsName);
  BoxLine(console, 12, kEmptyBoxLine);
  // Drawing shows an empty toggle as switched on; that is no edit.
  if (s.UploadToggle.empty()) s.UploadToggle = "YES";
  BoxLine(console, 13, kBoxSide + " Upload Toggle (YES=On NO=Off):" + Spaces(39) + kBoxSide);
  Value(console, 13, 38, s.UploadToggle);
  BoxLine(console, 14, kEmptyBoxLine);
  BoxLine(console, 15, kBoxSide + Spaces(26) + "Exit configuration" + Spaces(26) + kBoxSide);
  BoxLine(console, 16,
          CharText(glyph::kDoubleBottomLeft) + RepeatChar(70, glyph::kHorizontal) +
              CharText(glyph::kDoubleBottomRight));
  BlankHintRow(console);
  SelectedLabel(console, 1);
  s.SelectedLine = 1;
}

void HighlightSiteLine(Program& program) {
  Console& console = program.console;
  ProgramState& s = program.state;
  BlankHintRow(console);
  if (s.SelectedLine == kLineCount + 1) s.SelectedLine = 1;
  if (s.SelectedLine == 0) s.SelectedLine = kLineCount;
  for (int line = 1; line <= kLineCount; ++line) {
    if (line == s.SelectedLine) continue;
    const SiteLine& l = kLines[line - 1];
    console.SetColours(colour::kWhite, colour::kBlue);
    console.MoveCursor(l.row, l.label_column);
    console.PrintLine(l.label);
    if (l.value_column != 0) Value(console, l.row, l.value_column, ValueOf(s, line));
  }
  SelectedLabel(console, s.SelectedLine);
}

void EditSiteLine(Program& program) {
  ProgramState& s = program.state;
  const int line = s.SelectedLine;
  const int row = kLines[line - 1].row;
  s.LastKey.clear();
  s.ConfigChanged = 1;
  Text& value = ValueOf(s, line);
  s.EditResult = LineEditor(program.console, value, row, 25, colour::kLightCyan, kValueWidth);
  value = LeftText(s.EditResult, kValueWidth);
  Value(program.console, row, 25, Spaces(kValueWidth));
  Value(program.console, row, 25, value);
  s.SelectedLine = static_cast<std::int16_t>(line + 1);
  HighlightSiteLine(program);
}

void FlipUploadToggle(Program& program) {
  ProgramState& s = program.state;
  s.LastKey.clear();
  s.ConfigChanged = 1;
  const Text upper = UpperCase(s.UploadToggle);
  if (upper == "YES") {
    s.UploadToggle = "NO";
  } else if (upper == "NO") {
    s.UploadToggle = "YES";
  }
  Value(program.console, 13, 38, Spaces(3));
  Value(program.console, 13, 38, s.UploadToggle);
  s.SelectedLine = 5;
  HighlightSiteLine(program);
}

}  // namespace

ScreenId SiteInfoScreen(Program& program) {
  ProgramState& s = program.state;
  DrawSiteInfoScreen(program);
  for (;;) {
    s.LastKey = program.console.WaitKey();
    if (s.LastKey == "2") {
      ++s.SelectedLine;
      HighlightSiteLine(program);
    }
    if (s.LastKey == "8") {
      --s.SelectedLine;
      HighlightSiteLine(program);
    }
    // An arrow is known by its scan-code letter alone, as on the PC, so a
    // typed capital P or H moves the highlight too.
    if (ContainsText(s.LastKey, Text(keytext::kDownLetter)) > 0) {
      ++s.SelectedLine;
      HighlightSiteLine(program);
    }
    if (ContainsText(s.LastKey, Text(keytext::kUpLetter)) > 0) {
      --s.SelectedLine;
      HighlightSiteLine(program);
    }
    // Every action begins by emptying LastKey, so a key acts once.
    if (s.LastKey == keytext::kEnter && s.SelectedLine >= 1 && s.SelectedLine <= 3)
      EditSiteLine(program);
    if (s.LastKey == keytext::kEnter && s.SelectedLine == 4) FlipUploadToggle(program);
    if (s.LastKey == keytext::kEnter && s.SelectedLine == 5) return ScreenId::kMain;
    if (s.LastKey == keytext::kEscape) return ScreenId::kMain;
  }
}

}  // namespace dacfg
