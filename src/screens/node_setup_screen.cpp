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
    {7, 10, "Drop file path & name:", 33, 27, "Drop file location & name "},
    {9, 10, "X-Modem Snd command  :", 33, 16, "X-Modem Send Command line (IE: DSZ port 2 sx %1)  "},
    {10, 10, "Y-Modem Snd command  :", 33, 16,
     "Y-Modem Send Command line (IE: DSZ port 2 sy %1)  "},
    {11, 10, "Z-Modem Snd command  :", 33, 16,
     "Z-Modem Send Command line (IE: DSZ port 2 sz %1)  "},
    {12, 10, "X-Modem Rec command  :", 33, 16, "X-Modem Receive Command line (IE: DSZ port 2 rx)"},
    {13, 10, "Y-Modem Rec command  :", 33, 16, "Y-Modem Receive Command line (IE: DSZ port 2 ry)"},
    {14, 10, "Z-Modem Rec command  :", 33, 16, "Z-Modem Receive Command line (IE: DSZ port 2 rz)"},
    {16, 33, " Exit Node Setup ", 0, 0, nullptr},
}};

constexpr Form kForm{kLines, 6, 17, 8, 66, colour::kLightCyan, 79, Form::HintStart::kHintColumn};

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

// Draws the box of the node in `record` with line 1 selected.
void DrawNode(Program& program, const NodeConfig& record) {
  Console& console = program.console;
  const Text title = Join(" Node", NumberText(program.state.current_node), " Setup ");
  const int title_column = RoundToInteger((kColumns - TextLength(title)) / 2.0);
  // The values show in the frame colours until they are edited.
  DrawFormBox(console, kForm, title, title_column,
              [&](int line) { DrawValue(console, record, line); });
  DrawPagingRow(console);
  BlankFormHintRow(console, kForm);
  DrawSelectedFormLine(console, kForm, 1);
  program.state.selected_line = 1;
}

// Reads and draws `node`. A request beyond node 1 or 255 is undone before
// anything is read or drawn: the screen, the selected line and the hint stay.
void ShowNode(Program& program, NodeConfig& record, int node) {
  if (node < kFirstNode || node > kLastNode) return;
  program.state.current_node = static_cast<std::int16_t>(node);
  ReadNodeConfig(program.files, program.state.current_node, record);
  DrawNode(program, record);
}

void HighlightLine(Program& program, int step) {
  std::int16_t& selected = program.state.selected_line;
  selected = static_cast<std::int16_t>(selected + step);
  HighlightFormLine(program.console, kForm, selected);
}

// Edits the field of the selected line (1 to 7), writes the whole record of
// the node and selects the next line.
void EditLine(Program& program, NodeConfig& record) {
  Console& console = program.console;
  ProgramState& s = program.state;
  s.last_key.clear();
  s.config_changed = 1;
  const int line = s.selected_line;
  const NodeField field = FieldOf(line);
  const FormLine& l = kForm.Line(line);
  s.edit_result = LineEditor(console, NodeFieldEditText(record, field), l.row, l.value_column,
                             colour::kLightCyan, kNodeTextWidth);
  SetNodeField(record, field, s.edit_result);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(l.row, l.value_column);
  console.PrintLine(Spaces(kNodeTextWidth));
  DrawValue(console, record, line);
  WriteNodeConfig(program.files, s.current_node, record);
  HighlightLine(program, +1);
}

}  // namespace

ScreenId NodeSetupScreen(Program& program) {
  ProgramState& s = program.state;
  NodeConfig record;
  s.current_node = kFirstNode;
  OpenNodeFile(program.files);
  ShowNode(program, record, s.current_node);
  for (;;) {
    s.last_key = program.console.WaitKey();
    // No key text matches two of these tests, so the first match is the
    // pass's only action.
    const Text& key = s.last_key;
    // An arrow is known by its scan-code letter alone, as on the PC, so a
    // typed capital K or M changes the node too.
    if (key == "4" || ContainsText(key, Text(keytext::kLeftLetter)) != 0) {
      ShowNode(program, record, s.current_node - 1);
    } else if (key == "6" || ContainsText(key, Text(keytext::kRightLetter)) != 0) {
      ShowNode(program, record, s.current_node + 1);
    } else if (const int step = FormStepOf(key); step != 0) {
      HighlightLine(program, step);
    } else if (key == keytext::kEnter && s.selected_line >= 1 && s.selected_line < kExitLine) {
      EditLine(program, record);
    } else if ((key == keytext::kEnter && s.selected_line == kExitLine) ||
               key == keytext::kEscape) {
      return ScreenId::kMain;
    }
  }
}

}  // namespace dacfg
