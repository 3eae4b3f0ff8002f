// SPDX-License-Identifier: MIT
#include "screens/node_setup_screen.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <vector>

#include "base/fatal_error.hpp"
#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "files/file_system.hpp"
#include "records/node_config.hpp"
#include "support/headless.hpp"
#include "support/interposed_file_system.hpp"
#include "support/node_files.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::kDown;
using test::kEnter;
using test::kEscape;
using test::kLeft;
using test::kRight;
using test::kUp;

// Drives the node setup screen with scripted keys and checks the cells it draws, the current node
// and the bytes it writes to Node.cfg. Keys are queued first; the screen then runs until it
// returns, fails, or asks for a key when none is left, which throws ScriptExhausted and leaves the
// grid as the user would see it at that moment. Expected file contents follow one layout: a record
// has 294 bytes per node, made of seven fields of 42 bytes, a two-byte length with the low byte
// first and then 40 bytes of text. Node n thus starts at (n - 1) * 294.
constexpr std::uint8_t kWhiteOnBlue = AttributeOf(colour::kWhite, colour::kBlue);
constexpr std::uint8_t kCyanOnBlue = AttributeOf(colour::kLightCyan, colour::kBlue);
// The drawing test describes the same cells as blue on light grey in its dump, so both
// descriptions have to fit one attribute byte.
constexpr std::uint8_t kSelected = AttributeOf(colour::kBlue, colour::kWhite);
constexpr std::uint8_t kHint = AttributeOf(colour::kLightCyan, colour::kBlack);
// Has the same value as kHint; the place tells them apart, a field's row for the editor and row 22
// for the hint.
constexpr std::uint8_t kEditorBar = AttributeOf(colour::kLightCyan, colour::kBlack);

// Gives n cells of the frame's top edge as raw glyph bytes, the form that Glyphs returns, not as
// UTF-8.
Text Edge(int n) { return RepeatChar(n, glyph::kHorizontal); }

// Counts the reads so that a test can see that nothing was read.
class CountingFileSystem : public test::InterposedFileSystem {
 public:
  std::int64_t ReadAt(File& file, std::uint8_t* data, std::size_t size,
                      std::int64_t offset) override {
    // Counted before the call is passed on, so a read that fails or finds nothing counts too.
    ++reads;
    return InterposedFileSystem::ReadAt(file, data, size, offset);
  }
  // Runs on for the life of the object; a test compares the totals of two equal runs instead of
  // resetting it.
  int reads = 0;
};

// Refuses every open for writing, as for a file the user may not write.
class ReadOnlyFileSystem : public test::InterposedFileSystem {
 public:
  Opened Open(const std::string& name, int flags, unsigned mode) override {
    // The mask leaves just the access mode, so extra flags such as O_CREAT do not matter:
    // read-write and write-only opens are refused, read-only ones go through. The refusal is
    // reported as a negative errno.
    if ((flags & O_ACCMODE) != O_RDONLY) return {nullptr, -EACCES};
    return InterposedFileSystem::Open(name, flags, mode);
  }
};

// A label's place, with row and column counted from 1, and its text including the blanks that are
// coloured with it.
struct Label {
  int row;
  int column;
  const char* text;
};
// Line l of the menu is entry l - 1. The seven field labels are 22 characters long and cover
// columns 10 to 31; the last entry covers 33 to 49 and has no field.
constexpr Label kLabels[8] = {
    {7, 10, "Drop file path & name:"},  {9, 10, "X-Modem Snd command  :"},
    {10, 10, "Y-Modem Snd command  :"}, {11, 10, "Z-Modem Snd command  :"},
    {12, 10, "X-Modem Rec command  :"}, {13, 10, "Y-Modem Rec command  :"},
    {14, 10, "Z-Modem Rec command  :"}, {16, 33, " Exit Node Setup "},
};
constexpr int kFieldRows[7] = {7, 9, 10, 11, 12, 13, 14};

// Appends b to a copy of a, so a case's own key list stays as it was and can be used again.
std::vector<Text> Then(std::vector<Text> a, const std::vector<Text>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The glyph bytes of row, columns from..to.
Text Glyphs(const Grid& grid, int row, int from, int to) {
  Text out;
  // Columns count from 1, the grid from 0. A cell holding NUL comes out as a NUL character, so a
  // field never written equals Text(40, '\0') and not 40 blanks.
  for (int c = from; c <= to; ++c) out.push_back(static_cast<char>(grid[row - 1][c - 1].glyph));
  return out;
}

// Fills up to a field's 40 cells. The text must not be longer than 40, since the subtraction is
// unsigned and would wrap.
Text Blanked(const Text& t) { return t + Text(40 - t.size(), ' '); }

// The line whose label is drawn selected (1 on 15); 0 unless exactly one is.
int SelectedLine(const Grid& grid) {
  int selected = 0;
  for (int l = 1; l <= static_cast<int>(std::size(kLabels)); ++l) {
    const Label& label = kLabels[l - 1];
    // Last column of the label: 10 + 22 - 1 = 31 for a field, 33 + 17 - 1 = 49 for the exit line.
    const int last = label.column + static_cast<int>(Text(label.text).size()) - 1;
    if (!test::AllAttr(grid, label.row, label.column, last, kSelected)) continue;
    // A second highlighted label gives 0, so a highlight left behind on the old line fails a test
    // instead of passing as the first one found.
    if (selected != 0) return 0;
    selected = l;
  }
  return selected;
}

// Keeps one console, one set of files and one program for a whole test. A second Run enters the
// screen anew but finds the files, the changed flag and the grid as the first one left them.
class NodeSetupScreenTest : public test::InTempDirectory {
 protected:
  void TearDown() override {
    // Comes before the base class's part, so that Node.cfg is no longer open when the directory is
    // dealt with.
    files.CloseAllFiles();
    InTempDirectory::TearDown();
  }

  // Runs the screen on the keys; nothing when it was still waiting for one.
  std::optional<ScreenId> Run(const std::vector<Text>& keys) {
    // The whole script is queued before the screen starts, since the call below gives back control
    // only at its end.
    for (const Text& k : keys) h.keyboard.Type(k);
    try {
      return NodeSetupScreen(program);
    } catch (const test::ScriptExhausted&) {
      // Running out of keys is the normal end for a test that looks at the screen while it is in
      // use. A fatal error is not caught here and travels on to FatalRun or fails the test.
      return std::nullopt;
    }
  }

  ErrorCode FatalRun(const std::vector<Text>& keys) {
    try {
      Run(keys);
    } catch (const FatalErrorException& e) {
      return e.code;
    }
    // The failure is recorded here, so the test fails even if the value returned next happened to
    // equal the code expected by the caller.
    ADD_FAILURE() << "no fatal error";
    return ErrorCode{};
  }

  const Grid& grid() const { return h.console.grid(); }
  std::uint8_t Attr(int row, int column) const { return grid()[row - 1][column - 1].attr; }
  Text Field(int line) const { return Glyphs(grid(), kFieldRows[line - 1], 33, 72); }

  // The selected line's label in 1 on 15, every other label in 15 on 1.
  void ExpectSelected(int line) const {
    for (int l = 1; l <= static_cast<int>(std::size(kLabels)); ++l) {
      const Label& label = kLabels[l - 1];
      const int last = label.column + static_cast<int>(Text(label.text).size()) - 1;
      EXPECT_EQ(Glyphs(grid(), label.row, label.column, last), label.text);
      EXPECT_TRUE(test::AllAttr(grid(), label.row, label.column, last,
                                l == line ? kSelected : kWhiteOnBlue))
          << "label of line " << l;
    }
    EXPECT_EQ(SelectedLine(grid()), line);
  }

  // The order of these members matters: files refers to fs, and program to the console and files,
  // so they are built after what they use and destroyed before it.
  test::Headless h;
  CountingFileSystem fs;
  RecordFiles files{fs};
  Program program{h.console, files, {}};
};

TEST_F(NodeSetupScreenTest, DrawsNodeOneOverTheScreen) {
  // Text on a row outside the box shows whether the screen clears what was there.
  h.console.MoveCursor(1, 1);
  h.console.PrintText("underneath");
  // With no keys the screen stops at its first wait, so the grid holds the very first drawing.
  EXPECT_FALSE(Run({}).has_value());
  // Drawn over what was there (a fresh screen, blanks in light grey on black,
  // and the text on row 1) without clearing; a node never written shows 40
  // NUL cells in every field; row 18 ends at column 72 and the hint at 79.
  constexpr std::string_view kRows = R"(
01 c|underneath                                                                      |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
06 c|       ╔──────────────────────── Node 1 Setup ──────────────────────────╗       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
07 c|       ║ Drop file path & name: ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbccccccccccccccccccccccbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
08 c|       ║                                                                ║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
09 c|       ║ X-Modem Snd command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
10 c|       ║ Y-Modem Snd command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
11 c|       ║ Z-Modem Snd command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
12 c|       ║ X-Modem Rec command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
13 c|       ║ Y-Modem Rec command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
14 c|       ║ Z-Modem Rec command  : ␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀␀║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
15 c|       ║                                                                ║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
16 c|       ║                         Exit Node Setup                        ║       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
17 c|       ╚────────────────────────────────────────────────────────────────╝       |
   a|aaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaa|
18 c|       ░░░░░░░░░░░░░░ [◄] Previous Node     [►] Next Node ░░░░░░░░░░░░░░        |
   a|aaaaaaaddddddddddddddeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeddddddddddddddaaaaaaaa|
22 c|                          Drop file location & name                             |
   a|fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa|
b: white on blue
c: blue on light grey
d: dark grey on black
e: yellow on blue
f: light cyan on black
)";
  // kRows lists the rows that differ from the cleared screen, and the remaining rows must be
  // blank. Its legend begins at b and leaves the letter a to the cleared cells.
  EXPECT_TRUE(test::ScreenIs(
      grid(), test::ClearedScreen(AttributeOf(colour::kLightGrey, colour::kBlack)), kRows));
  ExpectSelected(1);

  EXPECT_EQ(program.state.current_node, 1);
  EXPECT_TRUE(files.IsOpen(kNodeFile));
  ASSERT_TRUE(Exists("Node.cfg"));
  // Entering creates the file but reads a record that is not there; such a record shows as NULs
  // and must not be written back merely for being shown.
  EXPECT_TRUE(test::ReadBytes("Node.cfg").empty()) << "nothing written until an edit";
}

TEST_F(NodeSetupScreenTest, TitleAtItsRoundedColumn) {
  // The column is (80 - length) / 2 with a half dropped: 14 characters start at 33, 15 at 32.5 and
  // so 32, 16 at 32.
  const struct {
    int node;
    std::vector<Text> keys;
    int column;
    const char* title;
  } cases[] = {
      {1, {}, 33, " Node 1 Setup "},
      {9, std::vector<Text>(8, "6"), 33, " Node 9 Setup "},
      {10, std::vector<Text>(9, "6"), 32, " Node 10 Setup "},
      {99, std::vector<Text>(98, kRight), 32, " Node 99 Setup "},
      {100, std::vector<Text>(99, "6"), 32, " Node 100 Setup "},
      {255, std::vector<Text>(254, "6"), 32, " Node 255 Setup "},
      // Back from a longer title: the edge is drawn again under it.
      {99, Then(std::vector<Text>(99, "6"), {"4"}), 32, " Node 99 Setup "},
      {9, Then(std::vector<Text>(9, "6"), {kLeft}), 33, " Node 9 Setup "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Every case gets its own console and files; the fixture's are not used, so no title of an
    // earlier case can remain on the grid.
    test::Headless fresh;
    RecordFiles fresh_files;
    Program p{fresh.console, fresh_files, {}};
    for (const Text& k : c.keys) fresh.keyboard.Type(k);
    EXPECT_THROW(NodeSetupScreen(p), test::ScriptExhausted);
    const Grid& g = fresh.console.grid();
    const Text title = c.title;
    const int end = c.column + static_cast<int>(title.size()) - 1;
    EXPECT_EQ(p.state.current_node, c.node);
    EXPECT_EQ(Glyphs(g, 6, c.column, end), title);
    // Title and edge must fill columns 9 to 72 without a gap. For node 1 that is 24 edge cells, 14
    // of title and 26 more. Going back from node 10 to 9 uncovers column 32, and from 100 to 99
    // column 47, and the edge has to reappear there.
    EXPECT_EQ(Glyphs(g, 6, 9, c.column - 1), Edge(c.column - 9));
    EXPECT_EQ(Glyphs(g, 6, end + 1, 72), Edge(72 - end));
    EXPECT_TRUE(test::AllAttr(g, 6, 8, 73, kWhiteOnBlue));
    fresh_files.CloseAllFiles();
  }
}

TEST_F(NodeSetupScreenTest, NothingHappensAtTheEnds) {
  const struct {
    const char* name;
    std::vector<Text> to_end;
    Text key;
    int node;
  } cases[] = {
      {"4 on node 1", {}, "4", 1},
      {"Left on node 1", {}, kLeft, 1},
      {"K on node 1", {}, "K", 1},
      {"6 on node 255", std::vector<Text>(254, "6"), "6", 255},
      {"Right on node 255", std::vector<Text>(254, "6"), kRight, 255},
      {"M on node 255", std::vector<Text>(254, "6"), "M", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same screen twice, once without and once with the key at the end.
    Grid before;
    int reads_before = 0;
    // The first pass records the grid and the number of reads, the second adds the key at the end
    // and must match both. The order matters, as the second pass has nothing to compare with
    // otherwise.
    for (const bool press : {false, true}) {
      test::Headless fresh;
      CountingFileSystem counting;
      RecordFiles fresh_files{counting};
      Program p{fresh.console, fresh_files, {}};
      for (const Text& k : Then(c.to_end, {"2", "2"})) fresh.keyboard.Type(k);
      if (press) fresh.keyboard.Type(c.key);
      EXPECT_THROW(NodeSetupScreen(p), test::ScriptExhausted);
      EXPECT_EQ(p.state.current_node, c.node);
      EXPECT_EQ(SelectedLine(fresh.console.grid()), 3);
      if (press) {
        EXPECT_TRUE(fresh.console.grid() == before);
        // An equal grid alone would not rule out that the same record was read and drawn again;
        // the count does.
        EXPECT_EQ(counting.reads, reads_before) << "nothing read";
      } else {
        before = fresh.console.grid();
        reads_before = counting.reads;
      }
      fresh_files.CloseAllFiles();
    }
  }
}

TEST_F(NodeSetupScreenTest, KeysThatMoveTheHighlight) {
  // The lines wrap at both ends, from 1 up to 8 and from 8 down to 1. The capitals P and H work
  // because they are the letters that Down and Up send after a NUL; small p and h do nothing.
  const struct {
    const char* name;
    std::vector<Text> keys;
    int line;
  } cases[] = {
      {"2", {"2"}, 2},
      {"Down", {kDown}, 2},
      {"typed P", {"P"}, 2},
      {"typed p does nothing", {"p"}, 1},
      {"8 wraps to 8", {"8"}, 8},
      {"Up wraps to 8", {kUp}, 8},
      {"typed H", {"H"}, 8},
      {"typed h does nothing", {"h"}, 1},
      {"down from 8 wraps to 1", {"8", "2"}, 1},
      {"seven down", std::vector<Text>(7, kDown), 8},
      {"up from 8", {"8", "8"}, 7},
      {"other keys do nothing",
       {"x", "5", "\t", keytext::Extended(scan::kHome), test::kBackspace},
       1},
  };
  const char* const hints[8] = {
      "Drop file location & name ",
      "X-Modem Send Command line (IE: DSZ port 2 sx %1)  ",
      "Y-Modem Send Command line (IE: DSZ port 2 sy %1)  ",
      "Z-Modem Send Command line (IE: DSZ port 2 sz %1)  ",
      "X-Modem Receive Command line (IE: DSZ port 2 rx)",
      "Y-Modem Receive Command line (IE: DSZ port 2 ry)",
      "Z-Modem Receive Command line (IE: DSZ port 2 rz)",
      "",
  };
  const int hint_columns[8] = {27, 16, 16, 16, 16, 16, 16, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    RecordFiles fresh_files;
    Program p{fresh.console, fresh_files, {}};
    for (const Text& k : c.keys) fresh.keyboard.Type(k);
    EXPECT_THROW(NodeSetupScreen(p), test::ScriptExhausted);
    const Grid& g = fresh.console.grid();
    EXPECT_EQ(SelectedLine(g), c.line);
    EXPECT_EQ(p.state.current_node, 1);
    for (int l = 1; l <= static_cast<int>(std::size(kLabels)); ++l) {
      const Label& label = kLabels[l - 1];
      const int last = label.column + static_cast<int>(Text(label.text).size()) - 1;
      EXPECT_TRUE(
          test::AllAttr(g, label.row, label.column, last, l == c.line ? kSelected : kWhiteOnBlue))
          << "line " << l;
    }
    const Text hint = hints[c.line - 1];
    const int column = hint_columns[c.line - 1];
    EXPECT_EQ(Glyphs(g, 22, 1, 79),
              Text(column - 1, ' ') + hint + Text(80 - column - hint.size(), ' '));
    EXPECT_TRUE(test::AllAttr(g, 22, 1, 79, kHint));
    fresh_files.CloseAllFiles();
  }
}

TEST_F(NodeSetupScreenTest, TypedCapitalsPageThroughNodes) {
  // Capital M and K page like Right and Left, small ones do not: 6, 6, K goes 2, 3, 2, while 6, k
  // stays on 2.
  const struct {
    std::vector<Text> keys;
    int node;
  } cases[] = {
      {{"M"}, 2}, {{"m"}, 1}, {{"6", "6", "K"}, 2}, {{"6", "k"}, 2}, {{kRight, "6", "4"}, 2},
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    RecordFiles fresh_files;
    Program p{fresh.console, fresh_files, {}};
    for (const Text& k : c.keys) fresh.keyboard.Type(k);
    EXPECT_THROW(NodeSetupScreen(p), test::ScriptExhausted);
    EXPECT_EQ(p.state.current_node, c.node) << testing::PrintToString(c.keys);
    fresh_files.CloseAllFiles();
  }
}

TEST_F(NodeSetupScreenTest, AnotherNodeSelectsLineOneAndItsHint) {
  for (const auto& prelude : {std::vector<Text>{"2", "2"}, std::vector<Text>{"8"}}) {
    test::Headless fresh;
    RecordFiles fresh_files;
    Program p{fresh.console, fresh_files, {}};
    for (const Text& k : Then(prelude, {"6"})) fresh.keyboard.Type(k);
    EXPECT_THROW(NodeSetupScreen(p), test::ScriptExhausted);
    const Grid& g = fresh.console.grid();
    EXPECT_EQ(p.state.current_node, 2);
    EXPECT_EQ(SelectedLine(g), 1);
    EXPECT_EQ(Glyphs(g, 22, 1, 79), Text(26, ' ') + "Drop file location & name " + Text(27, ' '));
    EXPECT_TRUE(test::AllAttr(g, 10, 10, 31, kWhiteOnBlue));
    EXPECT_TRUE(test::AllAttr(g, 16, 33, 49, kWhiteOnBlue));
    EXPECT_TRUE(test::AllAttr(g, 7, 10, 31, kSelected));
    fresh_files.CloseAllFiles();
  }
}

TEST_F(NodeSetupScreenTest, EditedValueShowsInCyanUntilAnotherNode) {
  EXPECT_FALSE(Run({"2", kEnter, "d", "s", "z", " ", "s", "x", kEnter}).has_value());
  EXPECT_EQ(Field(2), Blanked("dsz sx"));
  // The colour covers the field's 40 cells, the padding blanks too, not just the six typed
  // characters.
  EXPECT_TRUE(test::AllAttr(grid(), 9, 33, 72, kCyanOnBlue));
  for (int line : {1, 3, 4, 5, 6, 7}) {
    EXPECT_TRUE(test::AllAttr(grid(), kFieldRows[line - 1], 33, 72, kWhiteOnBlue)) << line;
  }
  ExpectSelected(3);
  EXPECT_TRUE(program.state.config_changed);
  // Node 1's record, written whole: line 2's field holds what was typed.
  Bytes expected(294, 0);
  expected[42] = 6;
  const Text typed = Blanked("dsz sx");
  std::copy(typed.begin(), typed.end(), expected.begin() + 44);
  EXPECT_EQ(test::ReadBytes("Node.cfg"), expected);

  // Node 2 and back: the value comes from the file, in 15 on 1 again.
  EXPECT_FALSE(Run({"6"}).has_value());
  EXPECT_EQ(Field(2), Text(40, '\0'));
  // Run enters the screen anew and so starts on node 1, where 4 does nothing. What is checked next
  // is therefore the value as loaded on entry.
  EXPECT_FALSE(Run({"4"}).has_value());
  EXPECT_EQ(Field(2), Blanked("dsz sx"));
  EXPECT_TRUE(test::AllAttr(grid(), 9, 33, 72, kWhiteOnBlue));
}

TEST_F(NodeSetupScreenTest, EnterAtOnceStillWritesTheRecord) {
  // One Enter opens the editor, the next closes it with nothing typed.
  EXPECT_FALSE(Run({kEnter, kEnter}).has_value());
  Bytes expected(294, 0);
  // The empty text is stored as length 0 and 40 blanks, so the field no longer holds the NULs of a
  // record never written. The other six fields stay zero.
  for (int i = 2; i < 42; ++i) expected[static_cast<std::size_t>(i)] = ' ';
  EXPECT_EQ(test::ReadBytes("Node.cfg"), expected);
  EXPECT_TRUE(program.state.config_changed);
  ExpectSelected(2);
  EXPECT_EQ(Attr(9, 33), kWhiteOnBlue) << "the editor did not open on line 2";
}

TEST_F(NodeSetupScreenTest, EditsGoToTheirNodeOnly) {
  // Three nodes on disk, each field holding a text of its own.
  Bytes before;
  for (int node = 1; node <= 3; ++node) {
    NodeConfig record;
    // The texts differ by node and field, such as n2f4, so a value saved to the wrong place cannot
    // go unnoticed.
    for (int f = 0; f < 7; ++f) {
      SetNodeField(record, static_cast<NodeField>(f),
                   "n" + std::to_string(node) + "f" + std::to_string(f));
    }
    before.insert(before.end(), record.bytes.begin(), record.bytes.end());
  }
  test::WriteBytes("Node.cfg", before);

  // Node 3: append to the drop file, then to the X-modem send line.
  EXPECT_FALSE(
      Run({"6", kRight, kEnter, "\\", "x", ".", "s", "y", "s", kEnter, kEnter, "Z", kEnter})
          .has_value());
  EXPECT_EQ(program.state.current_node, 3);
  // The drop file is shown in capitals although part of it was typed in small letters; the command
  // on the next line keeps its case.
  EXPECT_EQ(Field(1), Blanked("N3F0\\X.SYS"));
  EXPECT_EQ(Field(2), Blanked("n3f1Z"));

  NodeConfig node3;
  // Node 3 begins at 2 * 294 = 588. Starting from its old bytes keeps the five fields that were
  // not edited in the comparison.
  std::copy(before.begin() + 588, before.end(), node3.bytes.begin());
  SetNodeField(node3, NodeField::kDropFile, "N3F0\\x.sys");
  SetNodeField(node3, NodeField::kXmodemSend, "n3f1Z");
  // The records of nodes 1 and 2 must come through the two saves byte for byte.
  Bytes expected(before.begin(), before.begin() + 588);
  expected.insert(expected.end(), node3.bytes.begin(), node3.bytes.end());
  EXPECT_EQ(test::ReadBytes("Node.cfg"), expected);
  EXPECT_EQ(expected[588], 10) << "drop file length is that of the typed text";
}

TEST_F(NodeSetupScreenTest, NodeFiveInAnEmptyFile) {
  EXPECT_FALSE(
      Run(Then(std::vector<Text>(4, "6"), {"2", "2", "2", kEnter, "s", "z", kEnter})).has_value());
  const Bytes bytes = test::ReadBytes("Node.cfg");
  // Saving node 5 makes the file 5 * 294 = 1470 bytes long, though nodes 1 to 4 were never saved;
  // their part reads as zeros.
  ASSERT_EQ(bytes.size(), 1470u);
  Bytes expected(1470, 0);
  expected[1176 + 126] = 2;
  for (std::size_t i = 0; i < 40; ++i) expected[1176 + 128 + i] = ' ';
  expected[1176 + 128] = 's';
  expected[1176 + 129] = 'z';
  EXPECT_EQ(bytes, expected);
}

TEST_F(NodeSetupScreenTest, TrailingBlanksAndTheLongTextAreOfferedAgain) {
  // Line 7: "rz" and two blanks; edited again, the blanks are still there.
  EXPECT_FALSE(
      Run({kUp, kUp, kEnter, "r", "z", " ", " ", kEnter, kUp, kEnter, "x", kEnter}).has_value());
  Bytes bytes = test::ReadBytes("Node.cfg");
  ASSERT_EQ(bytes.size(), 294u);
  EXPECT_EQ(bytes[252], 5);
  EXPECT_EQ(bytes[253], 0);
  EXPECT_EQ(Text(bytes.begin() + 254, bytes.end()), Blanked("rz  x"));

  // Line 2: 39 letters and an arrow make 41 characters, stored as 40 with
  // length 41; editing again offers the 40 and stores length 40.
  std::vector<Text> keys = {"6", "2", kEnter};
  for (int i = 0; i < 39; ++i) keys.push_back("a");
  // The arrow is typed into the text as two characters, a NUL and a letter. With 39 letters before
  // it there is still room to begin, and the text grows to 41.
  keys.push_back(kLeft);
  keys.push_back(kEnter);
  EXPECT_FALSE(Run(keys).has_value());
  // The NUL becomes the 40th character; the letter after it no longer fits and is cut off.
  const Text forty = Text(39, 'a') + Text(1, '\0');
  bytes = test::ReadBytes("Node.cfg");
  ASSERT_EQ(bytes.size(), 588u);
  EXPECT_EQ(bytes[294 + 42], 41);
  EXPECT_EQ(Text(bytes.begin() + 294 + 44, bytes.begin() + 294 + 84), forty);

  EXPECT_FALSE(Run({"6", "2", kEnter, kEnter}).has_value());
  bytes = test::ReadBytes("Node.cfg");
  EXPECT_EQ(bytes[294 + 42], 40);
  EXPECT_EQ(Text(bytes.begin() + 294 + 44, bytes.begin() + 294 + 84), forty);
}

TEST_F(NodeSetupScreenTest, StoredBytesShowWholeWhateverTheLength) {
  NodeConfig record;
  SetNodeField(record, NodeField::kYmodemSend, "dsz port 2 sy %1");
  record.bytes[84] = 3;  // only "dsz" counts
  test::WriteBytes("Node.cfg", Bytes(record.bytes.begin(), record.bytes.end()));
  // The keys end with the editor still open, so nothing is saved and the file keeps its full text
  // for the second entry.
  EXPECT_FALSE(Run({"2", "2", kEnter}).has_value());
  // The editor was offered the counted part only.
  EXPECT_EQ(Glyphs(grid(), 10, 33, 72), Blanked("dsz"));
  EXPECT_EQ(Attr(10, 33), kEditorBar);
  EXPECT_FALSE(Run({}).has_value());  // entering again
  // The field's display takes its 40 stored bytes and ignores the length, unlike the editor.
  EXPECT_EQ(Field(3), Blanked("dsz port 2 sy %1"));
}

TEST_F(NodeSetupScreenTest, EscapeInTheEditorIsTyped) {
  // Inside the editor Escape is a character like others, so the saved text has length 1.
  EXPECT_FALSE(Run({kEnter, kEscape, kEnter}).has_value());
  const Bytes bytes = test::ReadBytes("Node.cfg");
  ASSERT_EQ(bytes.size(), 294u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], key::kEscape);
  // With no editor open the same key leaves the screen.
  EXPECT_EQ(Run({kEscape}), ScreenId::kMain);
}

TEST_F(NodeSetupScreenTest, LeavingKeepsTheFileOpen) {
  const struct {
    const char* name;
    std::vector<Text> keys;
  } cases[] = {
      {"Escape", {kEscape}},
      {"Enter on Exit Node Setup", {"8", kEnter}},
      {"Escape after an edit", {kEnter, "a", kEnter, kEscape}},
  };
  // The cases share the fixture, so from the second one on the screen is entered while Node.cfg is
  // still open from the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.keys), ScreenId::kMain);
    EXPECT_TRUE(files.IsOpen(kNodeFile));
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
  }
  // The one edit, in the last case, wrote node 1's record and nothing more.
  EXPECT_EQ(test::ReadBytes("Node.cfg").size(), 294u);
}

TEST_F(NodeSetupScreenTest, EnteringAgainStartsOnNodeOneLineOne) {
  files.OpenRecordFile(1, "DA.CFG", 131);  // whatever is open is closed first
  EXPECT_EQ(Run({"6", "6", "2", kEscape}), ScreenId::kMain);
  EXPECT_EQ(program.state.current_node, 3);
  EXPECT_FALSE(Run({}).has_value());
  EXPECT_EQ(program.state.current_node, 1);
  ExpectSelected(1);
  EXPECT_EQ(Glyphs(grid(), 6, 33, 46), " Node 1 Setup ");
  EXPECT_FALSE(program.state.config_changed) << "paging alone changes nothing";
}

TEST_F(NodeSetupScreenTest, NegativeLengthEndsTheProgramWhenEdited) {
  NodeConfig record;
  SetNodeField(record, NodeField::kXmodemSend, "dsz sx");
  // Both length bytes at 0xFF make -1 as a signed 16-bit number.
  record.bytes[42] = 0xFF;
  record.bytes[43] = 0xFF;
  test::WriteBytes("Node.cfg", Bytes(record.bytes.begin(), record.bytes.end()));
  // Shown and the drop file edited without harm.
  EXPECT_FALSE(Run({kEnter, "a", kEnter}).has_value());
  EXPECT_EQ(Field(2), Blanked("dsz sx"));
  // The editor needs the counted part of the text, and a count of -1 raises the error before
  // anything is saved.
  EXPECT_EQ(FatalRun({"2", kEnter}), ErrorCode::kIllegalFunctionCall);
  const Bytes bytes = test::ReadBytes("Node.cfg");
  ASSERT_EQ(bytes.size(), 294u);
  EXPECT_EQ(bytes[42], 0xFF) << "the damaged record is not rewritten";
  // The earlier edit of the drop file is on disk, stored as a capital although a small a was
  // typed.
  EXPECT_EQ(bytes[2], 'A');
}

TEST_F(NodeSetupScreenTest, UnwritableFileFailsAtTheFirstSave) {
  // The file has to exist beforehand, because the file system used here refuses the writable opens
  // that could create it.
  test::WriteBytes("Node.cfg", {});
  ReadOnlyFileSystem read_only;
  RecordFiles read_only_files{read_only};
  Program p{h.console, read_only_files, {}};
  for (const Text& k : {Text("6"), kEnter, Text("a"), kEnter}) h.keyboard.Type(k);
  try {
    NodeSetupScreen(p);
    // Reached only if the screen returns normally, which would mean that the refused save went
    // unnoticed.
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalErrorException& e) {
    EXPECT_EQ(e.code, ErrorCode::kPathFileAccessError);
  }
  // It opened and showed node 2 without complaint; the save failed.
  EXPECT_EQ(p.state.current_node, 2);
  EXPECT_EQ(Glyphs(grid(), 6, 33, 46), " Node 2 Setup ");
  // The grid belongs to the fixture's console, which this program shares, so it can still be read
  // after the error.
  EXPECT_EQ(Field(1), Blanked("A")) << "the edit was shown before the save";
  EXPECT_TRUE(test::ReadBytes("Node.cfg").empty());
  // TearDown closes the fixture's own files, not these, so they are closed here.
  read_only_files.CloseAllFiles();
}

}  // namespace
}  // namespace dacfg
