#include "screens/doc_viewer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "screens/doc_pages.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::AllAttr;
using test::Headless;
using test::RowGlyphs;

constexpr std::uint8_t kCyanOnBlack = AttributeOf(colour::kLightCyan, colour::kBlack);

// A piece of expected text whose first character stands in column.
struct Piece {
  int column;
  std::string text;
};

// Pieces placed on a blank row, cut after the last piece: the exact line.
std::string LineOf(const std::vector<Piece>& pieces) {
  std::string line;
  for (const Piece& p : pieces) {
    line.resize(static_cast<std::size_t>(p.column - 1), ' ');
    line += p.text;
  }
  return line;
}

std::string Option(const std::string& option, const std::string& explanation) {
  return LineOf({{6, option}, {20, "- " + explanation}});
}
std::string More(const std::string& explanation) { return LineOf({{22, explanation}}); }
std::string FileRow(const std::string& name, const std::string& description) {
  return LineOf({{7, name}, {22, description}});
}
std::string Chart(const std::string& port, const std::string& irq, const std::string& address) {
  return LineOf({{port == "5-8" ? 19 : 20, port}, {34, irq}, {42, address}});
}
const std::string kChartHeader = LineOf({{17, "Com port"}, {32, "IRQ"}, {40, "Address"}});

struct ExpectedPage {
  int number;
  std::string heading;
  std::map<int, std::string> rows;  // row -> exact line; unlisted rows up to the last are empty
};

const std::string kSetupMore = "[ DIAL-ATLAS SETUP ] (Continued)";

// The text pages with their fixed wording (the licence pages have their own test).
std::vector<ExpectedPage> FixedPages() {
  return {
      {2,
       "[ FEATURES ]",
       {{10, "- Compact Listing"},
        {11, "- Expanded Listing"},
        {12, "- Downloadable List"},
        {13, "- Upload/View ANSI advertisements"},
        {14, "- Multi-Node Support"},
        {15, "- Extensive Search "},
        {16, "- Compatible with MOST BBS software"},
        {17, "- Delete/Modify Security check"},
        {18, "- Definable external protocols (Upload/Download)"},
        {19, "- Lables boards as Family, Adult Areas, Adults Only "},
        {20, "- Easy setup/config program"}}},
      {6,
       "[ FILES INCLUDED ]",
       {{10, "   The Dial-Atlas package consists of the following files."},
        {12, FileRow("DIALAT.EXE", "The Main Executable Program.")},
        {14, FileRow("BOOTH.EXE", "Function Module (Do not Run from command line)")},
        {16, FileRow("LOCATR.EXE", "Function Module (Do not run from command line)")},
        {18, FileRow("DACFG.EXE", "Configuration util. for Dial Atlas (Use this FIRST)")},
        {20, FileRow("DIALAT.BAT", "Batch File to run Dial-Atlas (MUST REMAIN DIALAT.BAT)")}}},
      {7,
       "[ FILES INCLUDED ] (Continued)",
       {{10, FileRow("PORTGEN.EXE", "Node information generator")}}},
      {8,
       "[ DIAL-ATLAS SETUP ]",
       {{10, "   Dial-Atlas is rather simple to setup just follow the list...."},
        {12, "     1) Run DACFG.EXE (Setup util)"},
        {14, "     2) Edit Batchfile (**MUST** Remain DIALAT.BAT)"},
        {16, "     3) Setup BBS to accept door"},
        {18, "When editing the batch file make sure to only change the "},
        {19, "path statements DO NOT erase the TEMP.BAT call or any of the  "},
        {20, "labels or Dial-Atlas will not function right."}}},
      {9,
       kSetupMore,
       {{10, "        Command Line Options"},
        {11, "        --------------------"},
        {12, "       Dial Atlas has a few command line options"},
        {14, Option("LOCKED:xxxxx", "Forces Dial Atlas to lock the modem at the")},
        {15, More("speed given.")},
        {16, Option("LOCAL", "Forces Dial Atlas to run in local mode. This")},
        {17, More("is really meant for testing purposes, but it")},
        {18, More("still reads the configuration file, but doesn't")},
        {19, More("read the bbs interface file.")},
        {20, Option("IRQ=n", "Lets you change the IRQ used for the com port")},
        {21, More("specified in the bbs interface file.")},
        {22, More("(See below for more information)")}}},
      {10,
       kSetupMore,
       {{10, Option("ADDR=&Hnnnn", "Lets you change the address used for the com")},
        {11, More("port specified in the bbs interface file.")},
        {12, More("(See below for more information)")},
        {13, Option("PS2", "Forces the PS/2 IRQs and addresses if a PS/2")},
        {14, More("isn't detected (Normally it is, but you can't")},
        {15, More("always tell!)")},
        {16, Option("RBBS", "Forces Dial Atlas into RBBS/QBBS/RA mode")},
        {17, Option("WILDCAT", "Forces Dial Atlas into Wildcat 2.0 mode")},
        {18, Option("DOORSYS", "Forces Dial Atlas into 31-52 Line DOOR.SYS mode")},
        {19, Option("PCB121", "Forces Dial Atlas into PCBoard 11.8/12.x mode")},
        {20, More("with COM 1 active")},
        {21, Option("PCB122", "Forces Dial Atlas into PCBoard 11.8/12.x mode")},
        {22, More("with COM 2 active")}}},
      {11,
       kSetupMore,
       {{10, Option("PCB14", "(DEFAULT) Forces Dial Atlas into PCBoard 14.x")},
        {11, More("mode")},
        {13, "When you use the IRQ or the ADDR option, you must include"},
        {14, "the other. You can't use just the IRQ and not the ADDR,  "},
        {15, "and you can't use just the ADDR and not the IRQ. Here's a"},
        {16, "chart with the STANDARD IRQs and addresses for the PS/2s "},
        {17, "and IBM PCs:"}}},
      {12,
       kSetupMore,
       {{10, LineOf({{28, "Non PS / 2"}})},
        {11, kChartHeader},
        {12, Chart("1", "4", "&H3F8")},
        {13, Chart("2", "3", "&H2F8")},
        {14, Chart("3", "4", "&H3E8")},
        {15, Chart("4", "3", "&H2E8")},
        {16, Chart("5-8", "4", "&H3F8")}}},
      {13,
       kSetupMore,
       {{10, LineOf({{33, "PS/2"}})},
        {11, kChartHeader},
        {12, Chart("1", "4", "&H3F8")},
        {13, Chart("2", "3", "&H2F8")},
        {14, Chart("3", "3", "&H3220")},
        {15, Chart("4", "3", "&H3228")},
        {16, Chart("5", "3", "&H4220")},
        {17, Chart("6", "3", "&H4228")},
        {18, Chart("7", "3", "&H5220")},
        {19, Chart("8", "3", "&H5228")}}},
      {14,
       kSetupMore,
       {{10, "       Upload/Download Batch files"},
        {11, "      ============================"},
        {12, "Dial-Atlas is one of the FEW BBS listing programs that   "},
        {13, "have the Upload download feature available,  However you "},
        {14, "are required to use an external transfer protocol(Which is"},
        {15, "not included)"},
        {17, "The correct node protocal batch files are selected & written"},
        {18, "at startup using the info stored in node setup."}}},
      {15,
       kSetupMore,
       {{10, "       PORTGEN.EXE must be run before the initial startup "},
        {12, "       Single Node command line"},
        {13, "       PORTGEN.EXE 1"},
        {15, "       Multinode command line"},
        {16, "       PORTGEN.EXE %1 (BBS MUST PASS NODE NUMBER)"},
        {18, std::string(22, ' ') + "Dial-Atlas supports up to 255 nodes"}}},
      {16,
       "[ EDIT/DELETE SECURITY ]",
       {{10, "The Edit and Delete functions are security monitored,  Only"},
        {11, "the user that posted the ad and the SysOp of the BBS Dial"},
        {12, "-Atlas is running on can edit OR delete; entries."}}},
  };
}

// Runs the viewer to page (1 to 16) and leaves there with Escape.
Grid ShowPage(int page) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  for (int i = 1; i < page; ++i) h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
  return h.console.grid();
}

std::string Joined(const DocLine& line) {
  std::string text;
  for (const DocRun& run : line.runs) text += run.text;
  return text;
}

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

void ExpectFrameAndPrompt(const Grid& g, const std::string& heading) {
  EXPECT_EQ(RowGlyphs(g, 3, 19, 59), "Dial-Atlas On-Line BBS List Documentation");
  EXPECT_EQ(RowGlyphs(g, 7), Padded(heading));
  EXPECT_TRUE(AllAttr(g, 7, 1, static_cast<int>(heading.size()),
                      AttributeOf(colour::kWhite, colour::kBlack)));
  EXPECT_TRUE(AllAttr(g, 8, 1, 48, AttributeOf(colour::kLightMagenta, colour::kBlack)));
  EXPECT_EQ(RowGlyphs(g, 9), Padded(""));
  EXPECT_EQ(RowGlyphs(g, 22), std::string(17, ' ') +
                                  " Press [ENTER] to continue or [ESC] to quit ▄" +
                                  std::string(18, ' '));
  EXPECT_TRUE(AllAttr(g, 22, 18, 61, AttributeOf(colour::kLightMagenta, colour::kRed)));
  EXPECT_TRUE(AllAttr(g, 23, 19, 62, AttributeOf(colour::kDarkGrey, colour::kBlack)));
  EXPECT_EQ(RowGlyphs(g, 24), Padded(""));
  EXPECT_EQ(RowGlyphs(g, 25), Padded(""));
}

TEST(DocPages, EveryFixedPageRowByRow) {
  const std::vector<DocPage>& table = DocPages();
  ASSERT_EQ(table.size(), 15u);
  for (const ExpectedPage& page : FixedPages()) {
    SCOPED_TRACE("page " + std::to_string(page.number));
    const Grid g = ShowPage(page.number);
    ExpectFrameAndPrompt(g, page.heading);
    const int last_row = page.rows.rbegin()->first;
    const DocPage& entry = table[static_cast<std::size_t>(page.number - 2)];
    EXPECT_EQ(entry.heading, page.heading);
    ASSERT_EQ(entry.lines.size(), static_cast<std::size_t>(last_row - 9));
    for (int row = 10; row <= 21; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      const auto it = page.rows.find(row);
      const std::string expected = it == page.rows.end() ? "" : it->second;
      EXPECT_EQ(RowGlyphs(g, row), Padded(expected));
      EXPECT_TRUE(AllAttr(g, row, 1, 80, kCyanOnBlack));
    }
    // The table holds the lines exactly, trailing blanks included, and the
    // thirteenth line of pages 9 and 10 that the prompt box covers on row 22.
    for (int row = 10; row <= last_row; ++row) {
      SCOPED_TRACE("table row " + std::to_string(row));
      const auto it = page.rows.find(row);
      const DocLine& line = entry.lines[static_cast<std::size_t>(row - 10)];
      EXPECT_EQ(Joined(line), it == page.rows.end() ? "" : it->second);
      for (const DocRun& run : line.runs) EXPECT_EQ(run.colour, colour::kLightCyan);
    }
  }
}

TEST(DocPages, LicencePagesKeepTheirRowsLengthsAndColours) {
  const struct {
    int number;
    std::string heading;
    std::set<int> text_rows;
    int exclamation_row;  // the row that ends in the yellow exclamation; 0: none
  } pages[] = {
      {3, "[ LICENSE & DISCLAIMER ]", {10, 11, 12, 14, 15, 16, 17}, 0},
      {4, "[ LICENSE & DISCLAIMER ] (Continued)", {10, 11, 12, 13, 14, 16, 17, 18, 19, 20}, 0},
      {5, "[ LICENSE & DISCLAIMER ] (Continued)", {10, 11, 13, 14, 15, 16, 17}, 17},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE("page " + std::to_string(page.number));
    const Grid g = ShowPage(page.number);
    ExpectFrameAndPrompt(g, page.heading);
    const DocPage& entry = DocPages()[static_cast<std::size_t>(page.number - 2)];
    EXPECT_EQ(entry.heading, page.heading);
    ASSERT_EQ(entry.lines.size(), static_cast<std::size_t>(*page.text_rows.rbegin() - 9));
    for (int row = 10; row <= 21; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      if (page.text_rows.count(row) == 0) {
        EXPECT_EQ(RowGlyphs(g, row), Padded(""));
        continue;
      }
      const std::string text = Joined(entry.lines[static_cast<std::size_t>(row - 10)]);
      EXPECT_LE(text.size(), 57u);
      EXPECT_EQ(RowGlyphs(g, row), Padded(text));
      EXPECT_NE(text.front(), ' ');
      // The exclamation's row ends with the exclamation's blank.
      if (row != page.exclamation_row) {
        EXPECT_NE(text.back(), ' ');
      }
    }
    for (int row = 10; row <= 21; ++row) {
      if (row == page.exclamation_row) continue;
      EXPECT_TRUE(AllAttr(g, row, 1, 80, kCyanOnBlack)) << "row " << row;
    }
  }
}

TEST(DocPages, PageFiveEndsInAYellowExclamation) {
  const Grid g = ShowPage(5);
  const DocLine& line = DocPages()[3].lines.back();
  ASSERT_EQ(line.runs.size(), 2u);
  EXPECT_EQ(line.runs[0].text.size(), 23u);
  EXPECT_EQ(line.runs[0].colour, colour::kLightCyan);
  EXPECT_EQ(line.runs[1].text.size(), 32u);
  EXPECT_EQ(line.runs[1].colour, colour::kYellow);

  // Columns 1 to 23 end the sentence in light cyan; the exclamation, a blank
  // at each end, fills columns 24 to 55 in yellow on the same row.
  constexpr std::string_view kScreen = R"(
01 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
02 c|  ┌──────────────────────────────────────────────────────────────────────────┐  |
   a|aabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbcaa|
03 c|  │               Dial-Atlas On-Line BBS List Documentation                  │  |
   a|aabddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddcaa|
04 c|  └──────────────────────────────────────────────────────────────────────────┘  |
   a|aabcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccaa|
05 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
06 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
07 c|[ LICENSE & DISCLAIMER ] (Continued)                                            |
   a|eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
08 c|▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                                |
   a|ffffffffffffffffffffffffffffffffffffffffffffffffaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
09 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
10 c|The author is under no obligation to provide updates,                           |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
11 c|later versions or support of any kind for this program.                         |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
12 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
13 c|By using Dial-Atlas you agree to all the terms of this                          |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
14 c|license and disclaimer, and you release the author from                         |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
15 c|all liability for its use. If you do not agree with                             |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
16 c|these terms, do not use this program and remove it                              |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
17 c|from your system today. Enjoy using Dial-Atlas, SysOp!                          |
   a|aaaaaaaaaaaaaaaaaaaaaaaggggggggggggggggggggggggggggggggaaaaaaaaaaaaaaaaaaaaaaaaa|
18 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
19 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
20 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
21 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
22 c|                  Press [ENTER] to continue or [ESC] to quit ▄                  |
   a|aaaaaaaaaaaaaaaaahhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhiaaaaaaaaaaaaaaaaaa|
23 c|                  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                  |
   a|aaaaaaaaaaaaaaaaaaiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiaaaaaaaaaaaaaaaaaa|
24 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
25 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
a: light cyan on black
b: black on blue
c: light cyan on blue
d: yellow on blue
e: white on black
f: light magenta on black
g: yellow on black
h: light magenta on red
i: dark grey on black
)";
  EXPECT_TRUE(test::ScreenIs(g, kScreen));
}

// The page each frame shows, told by its heading and first body row.
std::vector<std::string> PagesShown(const std::vector<Grid>& frames) {
  std::vector<std::string> shown;
  for (const Grid& f : frames) {
    const std::string id = RowGlyphs(f, 7) + RowGlyphs(f, 10);
    if (shown.empty() || shown.back() != id) shown.push_back(id);
  }
  return shown;
}

TEST(DocViewer, SixteenEntersShowEveryPageOnceAndReturn) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  h.display.record_frames = true;
  for (int i = 0; i < 16; ++i) h.keyboard.Type(test::kEnter);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);

  const std::vector<std::string> shown = PagesShown(h.display.frames);
  ASSERT_EQ(shown.size(), 16u);
  EXPECT_NE(shown[0].find("The ULTIMATE in On-Line BBS Lists"), std::string::npos);
  const std::vector<DocPage>& table = DocPages();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(shown[i + 1].substr(0, 80), Padded(table[i].heading)) << "page " << i + 2;
  }
  EXPECT_NE(shown[15].find("The Edit and Delete functions"), std::string::npos);
}

TEST(DocViewer, EscapeOnTheTitlePageReturnsAtOnce) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  h.display.record_frames = true;
  h.keyboard.Type(test::kEscape);
  h.keyboard.Type(test::kEnter);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 1u);  // the Enter is left for the caller
  for (const Grid& f : h.display.frames)
    EXPECT_NE(f[1][2].glyph, glyph::kTopLeft) << "a text page was drawn";
  EXPECT_NE(RowGlyphs(h.console.grid(), 10).find("The ULTIMATE"), std::string::npos);
}

TEST(DocViewer, OtherKeysKeepThePage) {
  const Text keys[] = {"Y",
                       "N",
                       "K",
                       "M",
                       " ",
                       test::kBackspace,
                       "\t",
                       test::kLeft,
                       test::kRight,
                       test::kDown,
                       keytext::Extended(scan::kF2)};
  for (const Text& key : keys) {
    SCOPED_TRACE(testing::PrintToString(key));
    Headless h;
    h.clock.deadline = std::chrono::seconds(60);
    // An ignored key on the title page, Enter, an ignored key on page 2, Escape.
    h.keyboard.Type(key);
    h.keyboard.Type(test::kEnter);
    h.keyboard.Type(key);
    h.keyboard.Type(test::kEscape);
    DocViewer(h.console);
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
    EXPECT_EQ(RowGlyphs(h.console.grid(), 7), Padded("[ FEATURES ]"));
  }
}

TEST(DocViewer, EveryVisitStartsAtTheTitlePage) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  DocViewer(h.console);
  EXPECT_EQ(RowGlyphs(h.console.grid(), 7), Padded("[ LICENSE & DISCLAIMER ]"));
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  DocViewer(h.console);
  EXPECT_EQ(RowGlyphs(h.console.grid(), 7), Padded("[ FEATURES ]"));
}

}  // namespace
}  // namespace dacfg
