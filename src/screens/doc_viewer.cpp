// SPDX-License-Identifier: MIT
#include "screens/doc_viewer.hpp"

#include "console/pc_colours.hpp"
#include "screens/doc_frame.hpp"
#include "screens/doc_pages.hpp"

namespace dacfg {

namespace {

// Each run in its colour; the last run ends the row.
void PrintBodyLine(Console& console, const DocLine& line) {
  // The loop below ends the row on the last run, so without runs it would print nothing and the
  // following lines would move up a row.
  if (line.runs.empty()) {
    console.PrintLine("");
    return;
  }
  for (std::size_t i = 0; i < line.runs.size(); ++i) {
    const DocRun& run = line.runs[i];
    console.SetColours(run.colour, colour::kBlack);
    if (i + 1 < line.runs.size()) {
      console.PrintText(run.text);
    } else {
      console.PrintLine(run.text);
    }
  }
  console.SetColours(colour::kLightCyan, colour::kBlack);
}

}  // namespace

// The title page isn't part of the page data and so stands outside the loop. Leaving at a prompt
// and paging past the last page both simply return.
void DocViewer(Console& console) {
  DocTitlePage(console);
  if (DocPagePrompt(console) == DocPromptResult::kLeave) return;
  for (const DocPage& page : DocPages()) {
    DocPageFrame(console, page.heading);
    for (const DocLine& line : page.lines) PrintBodyLine(console, line);
    if (DocPagePrompt(console) == DocPromptResult::kLeave) return;
  }
}

ScreenId DocumentationScreen(Program& program) {
  DocViewer(program.console);
  return ScreenId::kMain;
}

}  // namespace dacfg
