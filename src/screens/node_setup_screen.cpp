// SPDX-License-Identifier: MIT
#include "screens/node_setup_screen.hpp"

#include <array>

#include "console/line_editor.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "records/node_config.hpp"
#include "screens/form.hpp"

namespace dacfg {

namespace {

constexpr int kExitLine = 8;

// Lines 1 to 7 edit the fields in record order; line 8 leaves the screen.
constexpr std::array<FormLine, kExitLine> kLines = {{
    {.row = 7,
     .label_column = 10,
     .label = "Drop file path & name:",
     .value_column = 33,
     .hint_column = 27,
     .hint = "Drop file location & name "},
    {.row = 9,
     .label_column = 10,
     .label = "X-Modem Snd command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "X-Modem Send Command line (IE: DSZ port 2 sx %1)  "},
    {.row = 10,
     .label_column = 10,
     .label = "Y-Modem Snd command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "Y-Modem Send Command line (IE: DSZ port 2 sy %1)  "},
    {.row = 11,
     .label_column = 10,
     .label = "Z-Modem Snd command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "Z-Modem Send Command line (IE: DSZ port 2 sz %1)  "},
    {.row = 12,
     .label_column = 10,
     .label = "X-Modem Rec command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "X-Modem Receive Command line (IE: DSZ port 2 rx)"},
    {.row = 13,
     .label_column = 10,
     .label = "Y-Modem Rec command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "Y-Modem Receive Command line (IE: DSZ port 2 ry)"},
    {.row = 14,
     .label_column = 10,
     .label = "Z-Modem Rec command  :",
     .value_column = 33,
     .hint_column = 16,
     .hint = "Z-Modem Receive Command line (IE: DSZ port 2 rz)"},
    {.row = 16,
     .label_column = 33,
     .label = " Exit Node Setup ",
     .value_column = 0,
     .hint_column = 0,
     .hint = nullptr},
}};

constexpr Form kForm{.lines = kLines,
                     .top_row = 6,
                     .bottom_row = 17,
                     .left_column = 8,
                     .width = 66,
                     .hint_blank_colour = colour::kLightCyan,
                     .hint_blank_width = 79,
                     .hint_start = Form::HintStart::kHintColumn};

// The previous/next row under the box.
constexpr int kPagingRow = 18;

NodeField FieldOf(int line) { return static_cast<NodeField>(line - 1); }

// All 40 text bytes of the line's field, in the colours set.
void DrawValue(Console& console, const NodeConfig& record, int line) {
  console.MoveCursor(kForm.Line(line).row, kForm.Line(line).value_column);
  console.PrintLine(NodeFieldDisplayText(record, FieldOf(line)));
}

void DrawPagingRow(Console& console) {
  const Text shading = RepeatChar(14, glyph::kLightShade);
  console.MoveCursor(kPagingRow, kForm.left_column);
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  console.PrintText(shading);
  console.SetColours(colour::kYellow, colour::kBlue);
  console.PrintText(Join(" [", CharText(glyph::kPointLeft), "] Previous Node", Spaces(5), "[",
                         CharText(glyph::kPointRight), "] Next Node "));
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  console.PrintText(shading);
}

// One visit to the screen: the shared current node, and what the screen
// alone keeps while it runs, the record shown, the selected line and the
// last key read.
class NodeSetupVisit {
 public:
  explicit NodeSetupVisit(Program& program)
      : console_(program.console), files_(program.files), state_(program.state) {}

  ScreenId Run() {
    state_.current_node = kFirstNode;
    OpenNodeFile(files_);
    ShowNode(state_.current_node);
    for (;;) {
      last_key_ = console_.WaitKey();
      // No key text matches two of these tests, so the first match is the
      // pass's only action.
      const Text& key = last_key_;
      if (IsArrowOrDigit(key, Direction::kLeft)) {
        ShowNode(state_.current_node - 1);
      } else if (IsArrowOrDigit(key, Direction::kRight)) {
        ShowNode(state_.current_node + 1);
      } else if (const int step = FormStepOf(key); step != 0) {
        Highlight(step);
      } else if (key == keytext::kEnter && selected_line_ >= 1 && selected_line_ < kExitLine) {
        EditLine();
      } else if ((key == keytext::kEnter && selected_line_ == kExitLine) ||
                 key == keytext::kEscape) {
        return ScreenId::kMain;
      }
    }
  }

 private:
  // Draws the box of the node in record_ with line 1 selected.
  void DrawNode() {
    const Text title = Join(" Node", NumberText(state_.current_node), " Setup ");
    const int title_column = RoundToInteger((kColumns - TextLength(title)) / 2.0);
    // The values show in the frame colours until they are edited.
    DrawFormBox(console_, kForm, title, title_column,
                [&](int line) { DrawValue(console_, record_, line); });
    DrawPagingRow(console_);
    BlankFormHintRow(console_, kForm);
    DrawSelectedFormLine(console_, kForm, 1);
    selected_line_ = 1;
  }

  // Reads and draws `node`. A request beyond node 1 or 255 is undone before
  // anything is read or drawn: the screen, the selected line and the hint stay.
  void ShowNode(int node) {
    if (node < kFirstNode || node > kLastNode) return;
    state_.current_node = static_cast<std::int16_t>(node);
    ReadNodeConfig(files_, state_.current_node, record_);
    DrawNode();
  }

  void Highlight(int step) {
    selected_line_ = static_cast<std::int16_t>(selected_line_ + step);
    HighlightFormLine(console_, kForm, selected_line_);
  }

  // Edits the field of the selected line (1 to 7), writes the whole record of
  // the node and selects the next line.
  void EditLine() {
    last_key_.clear();
    state_.config_changed = true;
    const int line = selected_line_;
    const NodeField field = FieldOf(line);
    const FormLine& l = kForm.Line(line);
    const Text edit_result = LineEditor(console_, NodeFieldEditText(record_, field), l.row,
                                        l.value_column, colour::kLightCyan, kNodeTextWidth);
    SetNodeField(record_, field, edit_result);
    console_.SetColours(colour::kLightCyan, colour::kBlue);
    console_.MoveCursor(l.row, l.value_column);
    console_.PrintLine(Spaces(kNodeTextWidth));
    DrawValue(console_, record_, line);
    WriteNodeConfig(files_, state_.current_node, record_);
    Highlight(+1);
  }

  Console& console_;
  RecordFiles& files_;
  ProgramState& state_;
  NodeConfig record_;
  std::int16_t selected_line_ = 1;
  Text last_key_;
};

}  // namespace

ScreenId NodeSetupScreen(Program& program) { return NodeSetupVisit(program).Run(); }

}  // namespace dacfg
