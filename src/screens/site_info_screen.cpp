#include "screens/site_info_screen.hpp"

#include <array>

#include "console/line_editor.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "records/site_config.hpp"
#include "screens/form.hpp"

namespace dacfg {

namespace {

constexpr int kValueWidth = 40;
constexpr int kToggleLine = 4;
constexpr int kExitLine = 5;

// The hints are printed from column 1: the blanks before them are hint cells.
constexpr std::array<FormLine, kExitLine> kLines = {{
    {7, 7, "SysOp First Name:", 25, 23, "Enter SysOp's first name (No Alias)"},
    {9, 7, "SysOp Last Name :", 25, 23, "Enter SysOp's last name (No Alias)"},
    {11, 7, "BBS Name        :", 25, 28, "Enter Bulletin Board name"},
    {13, 7, "Upload Toggle (YES=On NO=Off):", 38, 23, "Upload toggle switch (YES=ON NO=OFF)"},
    {15, 31, " Exit configuration ", 0, 0, nullptr},
}};

constexpr Form kForm{kLines, 6, 16, 5, 72, colour::kBlue, kColumns, Form::HintStart::kColumnOne};

// The site value shown on lines 1 to 4.
constexpr std::array<Text SiteConfig::*, kToggleLine> kValues = {
    &SiteConfig::sysop_first_name, &SiteConfig::sysop_last_name, &SiteConfig::bbs_name,
    &SiteConfig::upload_toggle};

Text& ValueOf(ProgramState& s, int line) { return s.*kValues[static_cast<std::size_t>(line - 1)]; }

void PrintValue(Console& console, int line, const Text& value) {
  const FormLine& l = kForm.Line(line);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(l.row, l.value_column);
  console.PrintLine(value);
}

void DrawSiteInfoScreen(Program& program) {
  Console& console = program.console;
  ProgramState& s = program.state;
  // Drawing shows an empty toggle as switched on; that is no edit.
  if (s.upload_toggle.empty()) s.upload_toggle = "YES";
  DrawFormBox(console, kForm, " Site Info ", 34,
              [&](int line) { PrintValue(console, line, ValueOf(s, line)); });
  BlankFormHintRow(console, kForm);
  DrawSelectedFormLine(console, kForm, 1);
  s.selected_line = 1;
}

void HighlightSiteLine(Program& program) {
  ProgramState& s = program.state;
  HighlightFormLine(program.console, kForm, s.selected_line,
                    [&](int line) { PrintValue(program.console, line, ValueOf(s, line)); });
}

void EditSiteLine(Program& program) {
  ProgramState& s = program.state;
  const int line = s.selected_line;
  const FormLine& l = kForm.Line(line);
  s.last_key.clear();
  s.config_changed = 1;
  Text& value = ValueOf(s, line);
  s.edit_result =
      LineEditor(program.console, value, l.row, l.value_column, colour::kLightCyan, kValueWidth);
  value = SiteNameFromEntered(s.edit_result);
  PrintValue(program.console, line, Spaces(kValueWidth));
  PrintValue(program.console, line, value);
  s.selected_line = static_cast<std::int16_t>(line + 1);
  HighlightSiteLine(program);
}

void FlipUploadToggle(Program& program) {
  ProgramState& s = program.state;
  s.last_key.clear();
  s.config_changed = 1;
  s.upload_toggle = FlippedUploadToggle(s.upload_toggle);
  PrintValue(program.console, kToggleLine, Spaces(3));
  PrintValue(program.console, kToggleLine, s.upload_toggle);
  s.selected_line = kExitLine;
  HighlightSiteLine(program);
}

}  // namespace

ScreenId SiteInfoScreen(Program& program) {
  ProgramState& s = program.state;
  DrawSiteInfoScreen(program);
  for (;;) {
    s.last_key = program.console.WaitKey();
    if (const int step = FormStepOf(s.last_key); step != 0) {
      s.selected_line = static_cast<std::int16_t>(s.selected_line + step);
      HighlightSiteLine(program);
    }
    // Every action begins by emptying last_key, so a key acts once.
    if (s.last_key == keytext::kEnter && s.selected_line >= 1 && s.selected_line < kToggleLine) {
      EditSiteLine(program);
    }
    if (s.last_key == keytext::kEnter && s.selected_line == kToggleLine) FlipUploadToggle(program);
    if (s.last_key == keytext::kEnter && s.selected_line == kExitLine) return ScreenId::kMain;
    if (s.last_key == keytext::kEscape) return ScreenId::kMain;
  }
}

}  // namespace dacfg
