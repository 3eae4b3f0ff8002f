// SPDX-License-Identifier: MIT
#include "program/fatal_report.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "support/headless.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;
using test::AllAttr;
using test::Headless;
using test::RowGlyphs;

TEST(FatalReport, ReportAtTheCursorThenKeyWait) {
  Headless h;
  h.keyboard.interactive = true;
  h.console.SetColours(colour::kYellow, colour::kBlue);
  h.console.ClearScreen();
  // Starting in the middle of a row shows that the report first goes to a fresh one: it begins at
  // row 11, column 1, not at column 30.
  h.console.MoveCursor(10, 30);
  h.keyboard.Type("a");  // typed ahead: thrown away
  // The first key after the report ends the wait and the second stays queued. If the typed-ahead
  // key counted, both of these would still be waiting at the end and Waiting() would give 2.
  h.keyboard.Queue(KeyEvent{'b', 0}, 1s);
  h.keyboard.Queue(KeyEvent{'c', 0}, 2s);
  RecordFiles files;
  FatalErrorException e{ErrorCode::kPathFileAccessError, std::source_location::current()};
  EXPECT_EQ(ReportFatalError(h.console, files, e), 75);
  const Grid& g = h.console.grid();
  const std::string line = FatalReportLine(e);
  EXPECT_EQ(RowGlyphs(g, 11, 1, static_cast<int>(line.size())), line);
  // The module is named after the raising file, fatal_report_test.cpp.
  EXPECT_EQ(line.rfind("Path/File access error in module FATAL_RE at address ", 0), 0u) << line;
  EXPECT_EQ(RowGlyphs(g, 12), std::string(80, ' '));
  EXPECT_EQ(RowGlyphs(g, 13, 1, 31), "Hit any key to return to system");
  EXPECT_TRUE(AllAttr(g, 13, 1, 80, AttributeOf(colour::kYellow, colour::kBlue)))
      << "cells keep their colours";
  EXPECT_EQ(h.console.state().row, 14);
  EXPECT_EQ(h.keyboard.Waiting(), 1u) << "one key ends the wait";
}

TEST(FatalReport, NoKeyWaitWhenNotInteractive) {
  Headless h;
  // Column 1 does not spare the first line feed: from row 24 the report still moves down to row 25
  // before it prints.
  h.console.MoveCursor(24, 1);
  RecordFiles files;
  FatalErrorException e{ErrorCode::kOverflow, std::source_location::current()};
  EXPECT_EQ(ReportFatalError(h.console, files, e), 6);
  // The line went to row 25, and the line feed after it scrolled all 25 rows.
  EXPECT_EQ(RowGlyphs(h.console.grid(), 24, 1, 8), "Overflow");
  // With no interactive keyboard neither the prompt nor its wait follows, so the bottom row stays
  // blank.
  EXPECT_EQ(RowGlyphs(h.console.grid(), 25), std::string(80, ' '));
  EXPECT_EQ(h.console.state().row, 25);
}

}  // namespace
}  // namespace dacfg
