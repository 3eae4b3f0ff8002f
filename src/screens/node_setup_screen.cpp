#include "screens/node_setup_screen.hpp"

#include <array>

#include "console/line_editor.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "records/node_config.hpp"

namespace dacfg {

namespace {

constexpr int kBoxColumn = 8;
constexpr int kValueColumn = 33;
constexpr int kHintRow = 22;
constexpr int kExitLine = 8;

struct NodeLine {
  int row;
  int label_column;
  const char* label;
  int hint_column;  // 0: no hint
  const char* hint;
};

// Lines 1 to 7 edit the fields in record order; line 8 leaves the screen.
constexpr std::array<NodeLine, 8> kLines = {{
    {7, 10, "Drop file path & name:", 27, "Drop file location & name "},
    {9, 10, "X-Modem Snd command  :", 16, "X-Modem Send Command line (IE: DSZ port 2 sx %1)  "},
    {10, 10, "Y-Modem Snd command  :", 16, "Y-Modem Send Command line (IE: DSZ port 2 sy %1)  "},
    {11, 10, "Z-Modem Snd command  :", 16, "Z-Modem Send Command line (IE: DSZ port 2 sz %1)  "},
    {12, 10, "X-Modem Rec command  :", 16, "X-Modem Receive Command line (IE: DSZ port 2 rx)"},
    {13, 10, "Y-Modem Rec command  :", 16, "Y-Modem Receive Command line (IE: DSZ port 2 ry)"},
    {14, 10, "Z-Modem Rec command  :", 16, "Z-Modem Receive Command line (IE: DSZ port 2 rz)"},
    {16, 33, " Exit Node Setup ", 0, ""},
}};

const NodeLine& LineOf(int line) { return kLines[static_cast<std::size_t>(line - 1)]; }

NodeField FieldOf(int line) { return static_cast<NodeField>(line - 1); }

Text BoxLine(const Text& inside) {
  const Text side = CharText(glyph::kDoubleVertical);
  return Join(Join(side, inside), side);
}

Text EdgeLine(std::uint8_t left, std::uint8_t right) {
  return Join(Join(CharText(left), RepeatChar(64, glyph::kHorizontal)), CharText(right));
}

void BlankHintRow(Console& console) {
  console.SetColours(colour::kLightCyan, colour::kBlack);
  console.MoveCursor(kHintRow, 1);
  console.PrintLine(Spaces(79));
}

void DrawValue(Console& console, const NodeConfig& record, int line) {
  console.MoveCursor(LineOf(line).row, kValueColumn);
  console.PrintLine(NodeFieldDisplayText(record, FieldOf(line)));
}

// Draws the box of the node in `record` with line 1 selected.
void DrawNode(Program& program, const NodeConfig& record) {
  Console& console = program.console;
  const Text title = Join(Join(" Node", NumberText(program.state.CurrentNode)), " Setup ");
  const int title_column = RoundToInteger((kColumns - TextLength(title)) / 2.0);

  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(6, kBoxColumn);
  console.PrintLine(EdgeLine(glyph::kDoubleTopLeft, glyph::kDoubleTopRight));
  console.MoveCursor(6, title_column);
  console.PrintLine(title);

  console.MoveCursor(7, kBoxColumn);
  console.PrintLine(BoxLine(Join(Join(" ", LineOf(1).label), Spaces(41))));
  DrawValue(console, record, 1);
  console.MoveCursor(8, kBoxColumn);
  console.PrintLine(BoxLine(Spaces(64)));
  for (int line = 2; line <= 7; ++line) {
    console.MoveCursor(LineOf(line).row, kBoxColumn);
    console.PrintLine(BoxLine(Join(Join(" ", LineOf(line).label), Spaces(41))));
    DrawValue(console, record, line);
  }
  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(15, kBoxColumn);
  console.PrintLine(BoxLine(Spaces(64)));
  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(16, kBoxColumn);
  console.PrintLine(BoxLine(Join(Join(Spaces(25), "Exit Node Setup"), Spaces(24))));
  console.SetColours(colour::kWhite, colour::kBlue);
  console.MoveCursor(17, kBoxColumn);
  console.PrintLine(EdgeLine(glyph::kDoubleBottomLeft, glyph::kDoubleBottomRight));

  console.MoveCursor(18, kBoxColumn);
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  console.PrintText(RepeatChar(14, glyph::kLightShade));
  console.SetColours(colour::kYellow, colour::kBlue);
  console.PrintText(
      Join(Join(Join(Join(" [", CharText(glyph::kPointLeft)), "] Previous Node"), Spaces(5)),
           Join(Join("[", CharText(glyph::kPointRight)), "] Next Node ")));
  console.SetColours(colour::kDarkGrey, colour::kBlack);
  console.PrintText(RepeatChar(14, glyph::kLightShade));

  console.SetColours(colour::kBlue, colour::kWhite);
  console.MoveCursor(LineOf(1).row, LineOf(1).label_column);
  console.PrintLine(LineOf(1).label);
  program.state.SelectedLine = 1;

  BlankHintRow(console);
  console.MoveCursor(kHintRow, LineOf(1).hint_column);
  console.PrintLine(LineOf(1).hint);
}

// Reads and draws `node`. A request beyond node 1 or 255 is undone before
// anything is read or drawn: the screen, the selected line and the hint stay.
void ShowNode(Program& program, NodeConfig& record, int node) {
  if (node < kFirstNode || node > kLastNode) return;
  program.state.CurrentNode = static_cast<std::int16_t>(node);
  ReadNodeConfig(program.files, program.state.CurrentNode, record);
  DrawNode(program, record);
}

void HighlightLine(Program& program, int step) {
  Console& console = program.console;
  std::int16_t& selected = program.state.SelectedLine;
  BlankHintRow(console);
  selected = static_cast<std::int16_t>(selected + step);
  if (selected == kExitLine + 1) selected = 1;
  if (selected == 0) selected = kExitLine;
  console.SetColours(colour::kWhite, colour::kBlue);
  for (int line = 1; line <= kExitLine; ++line) {
    if (line == selected) continue;
    console.MoveCursor(LineOf(line).row, LineOf(line).label_column);
    console.PrintLine(LineOf(line).label);
  }
  const NodeLine& chosen = LineOf(selected);
  console.SetColours(colour::kBlue, colour::kWhite);
  console.MoveCursor(chosen.row, chosen.label_column);
  console.PrintLine(chosen.label);
  if (chosen.hint_column != 0) {
    console.SetColours(colour::kLightCyan, colour::kBlack);
    console.MoveCursor(kHintRow, chosen.hint_column);
    console.PrintLine(chosen.hint);
  }
}

// Edits the field of the selected line (1 to 7), writes the whole record of
// the node and selects the next line.
void EditLine(Program& program, NodeConfig& record) {
  Console& console = program.console;
  ProgramState& s = program.state;
  s.LastKey.clear();
  s.ConfigChanged = 1;
  const int line = s.SelectedLine;
  const NodeField field = FieldOf(line);
  const int row = LineOf(line).row;
  s.EditResult = LineEditor(console, NodeFieldEditText(record, field), row, kValueColumn,
                            colour::kLightCyan, kNodeTextWidth);
  SetNodeField(record, field, s.EditResult);
  console.SetColours(colour::kLightCyan, colour::kBlue);
  console.MoveCursor(row, kValueColumn);
  console.PrintLine(Spaces(kNodeTextWidth));
  DrawValue(console, record, line);
  WriteNodeConfig(program.files, s.CurrentNode, record);
  HighlightLine(program, +1);
}

}  // namespace

ScreenId NodeSetupScreen(Program& program) {
  ProgramState& s = program.state;
  NodeConfig record;
  s.CurrentNode = kFirstNode;
  OpenNodeFile(program.files);
  ShowNode(program, record, s.CurrentNode);
  for (;;) {
    s.LastKey = program.console.WaitKey();
    // No key text matches two of these tests, so the first match is the
    // pass's only action.
    const Text& key = s.LastKey;
    // An arrow is known by its scan-code letter alone, as on the PC, so a
    // typed capital K, M, P or H acts as the arrow.
    if (key == "4" || ContainsText(key, Text(keytext::kLeftLetter)) != 0) {
      ShowNode(program, record, s.CurrentNode - 1);
    } else if (key == "6" || ContainsText(key, Text(keytext::kRightLetter)) != 0) {
      ShowNode(program, record, s.CurrentNode + 1);
    } else if (key == "2" || ContainsText(key, Text(keytext::kDownLetter)) != 0) {
      HighlightLine(program, +1);
    } else if (key == "8" || ContainsText(key, Text(keytext::kUpLetter)) != 0) {
      HighlightLine(program, -1);
    } else if (key == keytext::kEnter && s.SelectedLine >= 1 && s.SelectedLine < kExitLine) {
      EditLine(program, record);
    } else if ((key == keytext::kEnter && s.SelectedLine == kExitLine) || key == keytext::kEscape) {
      return ScreenId::kMain;
    }
  }
}

}  // namespace dacfg
