// SPDX-License-Identifier: MIT
#include "screens/doc_viewer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/pc_colours.hpp"
#include "console/pc_glyphs.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using test::AllAttr;
using test::Headless;
using test::RowGlyphs;

// The golden pages, 1 to 16, each the dump of a whole screen. A page the
// file gives as "page N as page M" is the earlier page M with the rows that
// follow in place of its own.
std::vector<std::string> GoldenPages() {
  std::ifstream in(DACFG_SOURCE_DIR "/tests/screens/doc_pages.golden");
  EXPECT_TRUE(in.good()) << "tests/screens/doc_pages.golden is missing";
  struct Given {
    std::string rows;
    std::size_t base = 0;  // the page these rows change; 0: a whole page
  };
  std::vector<Given> given;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with('#')) continue;
    if (line.starts_with("page ")) {
      const std::string page = "page " + std::to_string(given.size() + 1);
      Given next;
      if (line != page) {
        const std::string as = page + " as page ";
        EXPECT_TRUE(line.starts_with(as)) << line;
        if (line.starts_with(as)) next.base = std::stoul(line.substr(as.size()));
        EXPECT_TRUE(next.base >= 1 && next.base <= given.size()) << line << ": no earlier page";
      }
      given.push_back(next);
      continue;
    }
    if (given.empty() || line.empty()) continue;
    given.back().rows += line + "\n";
  }
  std::vector<std::string> pages;
  for (const Given& g : given) {
    if (g.base < 1 || g.base > pages.size()) {
      pages.push_back(g.rows);
      continue;
    }
    const test::ComposedScreen page = test::ScreenWithRows(pages[g.base - 1], g.rows);
    EXPECT_EQ(page.error, "") << "page " << pages.size() + 1;
    pages.push_back(page.screen);
  }
  return pages;
}

// The glyphs of a row of a golden page: its line "NN c|...|" without the
// frame.
std::string GoldenGlyphs(const std::string& page, int row) {
  std::istringstream lines(page);
  std::string line;
  for (int i = 0; i < 2 * (row - 1) + 1; ++i) std::getline(lines, line);
  EXPECT_TRUE(line.size() > 6 && line.ends_with('|')) << line;
  // Cuts the five bytes of "NN c|" and the closing bar. The size test keeps the unsigned
  // subtraction from wrapping on a short line.
  return line.size() > 6 ? line.substr(5, line.size() - 6) : std::string();
}

// Runs the viewer to page (1 to 16) and leaves there with Escape.
Grid ShowPage(int page) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  // Page 1 needs no Enter and page 16 needs 15.
  for (int i = 1; i < page; ++i) h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);
  return h.console.grid();
}

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(DocPages, EveryPageCellForCell) {
  const std::vector<std::string> golden = GoldenPages();
  // Must be an ASSERT, since the loop indexes golden up to 15.
  ASSERT_EQ(golden.size(), 16u);
  for (int page = 1; page <= 16; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_TRUE(test::ScreenIs(ShowPage(page), golden[static_cast<std::size_t>(page - 1)]));
  }
}

// The page each frame shows, told by its heading and first body row.
std::vector<std::string> PagesShown(const std::vector<Grid>& frames) {
  std::vector<std::string> shown;
  for (const Grid& f : frames) {
    const std::string id = RowGlyphs(f, 7) + RowGlyphs(f, 10);
    // The prompt's animation yields many frames of one page, so equal neighbours are merged. A
    // page that came back later would be listed again and break the comparison.
    if (shown.empty() || shown.back() != id) shown.push_back(id);
  }
  return shown;
}

TEST(DocViewer, SixteenEntersShowEveryPageOnceAndReturn) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  h.display.record_frames = true;
  // 15 Enters turn the pages and the sixteenth leaves the last one.
  for (int i = 0; i < 16; ++i) h.keyboard.Type(test::kEnter);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 0u);

  // The pages in order, each once: told apart by rows 7 and 10 of the golden.
  std::vector<std::string> expected;
  for (const std::string& page : GoldenPages()) {
    expected.push_back(GoldenGlyphs(page, 7) + GoldenGlyphs(page, 10));
  }
  EXPECT_EQ(PagesShown(h.display.frames), expected);
}

TEST(DocViewer, EscapeOnTheTitlePageReturnsAtOnce) {
  Headless h;
  h.clock.deadline = std::chrono::seconds(60);
  h.display.record_frames = true;
  h.keyboard.Type(test::kEscape);
  h.keyboard.Type(test::kEnter);
  DocViewer(h.console);
  EXPECT_EQ(h.keyboard.Waiting(), 1u);  // the Enter is left for the caller
  // Row 2, column 3 holds the box's corner on a text page and a logo block on the title page.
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
    // If the ignored key acted as Enter, the viewer would have gone past page 2 before Escape.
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
  // One Enter from the title page gives page 2. A viewer that remembered page 3 from the first
  // visit would show page 4.
  h.keyboard.Type(test::kEscape);
  DocViewer(h.console);
  EXPECT_EQ(RowGlyphs(h.console.grid(), 7), Padded("[ FEATURES ]"));
}

}  // namespace
}  // namespace dacfg
