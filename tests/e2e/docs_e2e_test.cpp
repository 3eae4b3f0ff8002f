// SPDX-License-Identifier: MIT
// The built program on a pseudo-terminal: the documentation pages opened from
// the main menu, paged through with Enter and left with Escape.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"

namespace dacfg::e2e {
namespace {

const std::string kHeaderTitle = "Dial-Atlas On-Line BBS List Documentation";

// A text that tells each page apart: its heading and a piece of row 10.
struct PageMark {
  std::string heading;
  // Column on row 10 where text begins.
  int column;
  std::string text;
};

// Seven pages carry this heading and two the next one, so a heading alone cannot tell which page
// is shown; the text on row 10 does.
const std::string kSetupMore = "[ DIAL-ATLAS SETUP ] (Continued)";
const std::string kLicenseMore = "[ LICENSE & DISCLAIMER ] (Continued)";

// Pages 2 to 16.
const std::array<PageMark, 15> kPages = {{
    {"[ FEATURES ]", 1, "- Compact Listing"},
    {"[ LICENSE & DISCLAIMER ]", 1, "Dial-Atlas and all of its files"},
    {kLicenseMore, 1, "This software is provided"},
    {kLicenseMore, 1, "The author is under no obligation"},
    {"[ FILES INCLUDED ]", 4, "The Dial-Atlas package consists of the following files."},
    {"[ FILES INCLUDED ] (Continued)", 7, "PORTGEN.EXE    Node information generator"},
    {"[ DIAL-ATLAS SETUP ]", 4, "Dial-Atlas is rather simple to setup"},
    {kSetupMore, 9, "Command Line Options"},
    {kSetupMore, 6, "ADDR=&Hnnnn   - Lets you change the address"},
    {kSetupMore, 6, "PCB14         - (DEFAULT)"},
    {kSetupMore, 28, "Non PS / 2"},
    {kSetupMore, 33, "PS/2"},
    {kSetupMore, 8, "Upload/Download Batch files"},
    {kSetupMore, 8, "PORTGEN.EXE must be run before the initial startup"},
    {"[ EDIT/DELETE SECURITY ]", 1, "The Edit and Delete functions are security monitored"},
}};

class DocsE2eTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can count on the main
  // screen being up.
  void SetUp() override { ASSERT_TRUE(term_.StartInMainScreen()); }

  StartedProgram term_;
};

TEST_F(DocsE2eTest, SixteenEntersPageThroughEveryPageAndReturnToConfiguration) {
  ASSERT_TRUE(OpenDocumentation(term_));
  // The title page is already open, so index 0 is page 2. These 15 Enters and the one after the
  // loop make sixteen.
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 2));
    const PageMark& page = kPages[i];
    term_.Send(keys::kEnter);
    // Waiting for the text that differs between pages comes first; the direct reads below do not
    // wait and could otherwise see the page before.
    ASSERT_TRUE(term_.WaitForText(10, page.column, page.text));
    // One cell more than the heading is read and must be blank: [ FEATURES ] has 12 characters, so
    // 13 cells are compared.
    EXPECT_EQ(term_.TextAt(7, 1, static_cast<int>(page.heading.size()) + 1), page.heading + " ");
    EXPECT_EQ(term_.TextAt(3, 19, static_cast<int>(kHeaderTitle.size())), kHeaderTitle);
    // The next Enter goes out only once the prompt is there.
    ASSERT_TRUE(term_.WaitForText(22, 18, kDocumentationPrompt));
  }
  term_.Send(keys::kEnter);
  ASSERT_TRUE(WaitForMenu(term_, MainMenu::kConfiguration));
  EXPECT_EQ(term_.TextAt(15, 24, 34), kBanner);
  EXPECT_EQ(term_.TextAt(23, 19, 44).find("▀"), std::string::npos) << "the prompt's shadow stayed";
  EXPECT_TRUE(term_.Running());
}

TEST_F(DocsE2eTest, EscapeOnTheTitlePageReturnsAtOnce) {
  ASSERT_TRUE(OpenDocumentation(term_));
  // Taken before Escape, so that only what the program writes in answer to it is searched.
  const std::size_t mark = term_.RawOutput().size();
  term_.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMenu(term_, MainMenu::kConfiguration));
  // The raw output also shows a page that was drawn and at once painted over, which the final
  // screen would not.
  EXPECT_EQ(term_.RawOutputSince(mark).find("[ FEATURES ]"), std::string_view::npos)
      << "a text page was drawn";
  EXPECT_TRUE(term_.Running());
}

}  // namespace
}  // namespace dacfg::e2e
