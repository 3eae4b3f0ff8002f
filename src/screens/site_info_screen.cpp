// SPDX-License-Identifier: MIT
#include "screens/site_info_screen.hpp"

#include <array>

#include "console/line_editor.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "records/site_config.hpp"
#include "screens/form.hpp"

namespace dacfg {

namespace {

// Runs a five-line form on which the site's three names and its upload toggle are changed in the
// shared program state. A visit draws the box, then loops on one key at a time: step keys move the
// selection, Enter edits, flips or leaves according to the selected line, and Escape leaves.
// Changes go straight into the shared state, so leaving by Escape keeps them, and nothing here
// writes them to a file.
constexpr int kValueWidth = 40;
// Also the number of lines that carry a value, which sizes kValues; the exit line after it has
// none.
constexpr int kToggleLine = 4;
constexpr int kExitLine = 5;

// The hints are printed from column 1: the blanks before them are hint cells.
constexpr std::array<FormLine, kExitLine> kLines = {{
    {.row = 7,
     .label_column = 7,
     .label = "SysOp First Name:",
     .value_column = 25,
     .hint_column = 23,
     .hint = "Enter SysOp's first name (No Alias)"},
    {.row = 9,
     .label_column = 7,
     .label = "SysOp Last Name :",
     .value_column = 25,
     .hint_column = 23,
     .hint = "Enter SysOp's last name (No Alias)"},
    {.row = 11,
     .label_column = 7,
     .label = "BBS Name        :",
     .value_column = 25,
     .hint_column = 28,
     .hint = "Enter Bulletin Board name"},
    {.row = 13,
     .label_column = 7,
     .label = "Upload Toggle (YES=On NO=Off):",
     .value_column = 38,
     .hint_column = 23,
     .hint = "Upload toggle switch (YES=ON NO=OFF)"},
    {.row = 15,
     .label_column = 31,
     .label = " Exit configuration ",
     .value_column = 0,
     .hint_column = 0,
     .hint = nullptr},
}};

constexpr Form kForm{.lines = kLines,
                     .top_row = 6,
                     .bottom_row = 16,
                     .left_column = 5,
                     .width = 72,
                     .hint_blank_colour = colour::kBlue,
                     .hint_blank_width = kColumns,
                     .hint_start = Form::HintStart::kColumnOne};

// The site value shown on lines 1 to 4.
constexpr std::array<Text SiteConfig::*, kToggleLine> kValues = {
    &SiteConfig::sysop_first_name, &SiteConfig::sysop_last_name, &SiteConfig::bbs_name,
    &SiteConfig::upload_toggle};

Text& ValueOf(ProgramState& s, int line) { return s.*kValues[static_cast<std::size_t>(line - 1)]; }

// Sets the colours on every call, so blanks printed to clear a field get the same blue background
// as the text.
void PrintValue(Console& console, int line, const Text& value) {
  const FormLine& l = kForm.Line(line);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(l.row, l.value_column);
  console.PrintLine(value);
}

// One visit to the screen: the shared values it edits and what it alone
// keeps while it runs, the selected line and the last key read.
class SiteInfoVisit {
 public:
  explicit SiteInfoVisit(Program& program) : console_(program.console), state_(program.state) {}

  ScreenId Run() {
    Draw();
    for (;;) {
      last_key_ = console_.WaitKey();
      if (const int step = FormStepOf(last_key_); step != 0) {
        selected_line_ = static_cast<std::int16_t>(selected_line_ + step);
        Highlight();
      }
      // Every action begins by emptying the last key, so a key acts once.
      if (last_key_ == keytext::kEnter && selected_line_ >= 1 && selected_line_ < kToggleLine) {
        EditLine();
      }
      if (last_key_ == keytext::kEnter && selected_line_ == kToggleLine) FlipUploadToggle();
      if (last_key_ == keytext::kEnter && selected_line_ == kExitLine) return ScreenId::kMain;
      if (last_key_ == keytext::kEscape) return ScreenId::kMain;
    }
  }

 private:
  void Draw() {
    // Drawing shows an empty toggle as switched on; that is no edit.
    if (state_.upload_toggle.empty()) state_.upload_toggle = "YES";
    DrawFormBox(console_, kForm, " Site Info ", 34,
                [&](int line) { PrintValue(console_, line, ValueOf(state_, line)); });
    BlankFormHintRow(console_, kForm);
    DrawSelectedFormLine(console_, kForm, 1);
    selected_line_ = 1;
  }

  void Highlight() {
    HighlightFormLine(console_, kForm, selected_line_,
                      [&](int line) { PrintValue(console_, line, ValueOf(state_, line)); });
  }

  void EditLine() {
    const int line = selected_line_;
    const FormLine& l = kForm.Line(line);
    // Must come before the selection moves on, since Run goes on testing this key after the
    // return.
    last_key_.clear();
    state_.config_changed = true;
    Text& value = ValueOf(state_, line);
    const Text edit_result =
        LineEditor(console_, value, l.row, l.value_column, colour::kLightCyan, kValueWidth);
    value = SiteNameFromEntered(edit_result);
    // Blanks the full field first, so a shorter new name leaves no tail of the old one.
    PrintValue(console_, line, Spaces(kValueWidth));
    PrintValue(console_, line, value);
    selected_line_ = static_cast<std::int16_t>(line + 1);
    Highlight();
  }

  void FlipUploadToggle() {
    last_key_.clear();
    state_.config_changed = true;
    state_.upload_toggle = FlippedUploadToggle(state_.upload_toggle);
    // Three blanks cover the longest toggle text: NO printed over YES leaves no S behind.
    PrintValue(console_, kToggleLine, Spaces(3));
    PrintValue(console_, kToggleLine, state_.upload_toggle);
    // A second Enter therefore leaves the screen instead of flipping back.
    selected_line_ = kExitLine;
    Highlight();
  }

  Console& console_;
  ProgramState& state_;
  std::int16_t selected_line_ = 1;
  Text last_key_;
};

}  // namespace

ScreenId SiteInfoScreen(Program& program) { return SiteInfoVisit(program).Run(); }

}  // namespace dacfg
