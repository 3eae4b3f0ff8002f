// SPDX-License-Identifier: MIT
// One whole journey through every screen under valgrind's memcheck: the
// program must end normally with no memory error and no leak.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

using std::chrono::milliseconds;

constexpr const char* kValgrind = "/usr/bin/valgrind";
constexpr milliseconds kSlow{60000};

TEST(Valgrind, AWholeJourneyHasNoMemoryError) {
#ifdef DACFG_SANITIZED
  GTEST_SKIP() << "a sanitizer build cannot run under valgrind";
#endif
  if (::access(kValgrind, X_OK) != 0) {
    GTEST_SKIP() << "valgrind is not installed (scripts/test.sh installs it when run as root)";
  }
  StartedProgram term;
  const std::string log = term.File("memcheck.log");
  ASSERT_TRUE(term.StartInMainScreen(
      {.argv = {kValgrind, "--error-exitcode=97", "--leak-check=full",
                "--errors-for-leak-kinds=definite,indirect", "--log-file=" + log, DACFG_BINARY}},
      {{"DA.CFG", SiteRecordBytes("Old BBS")}}, kSlow));
  ASSERT_TRUE(EditBbsName(term, "Valgrind BBS", kSlow));

  ASSERT_TRUE(OpenNodeSetup(term, kSlow));
  term.Send(ReplaceField("c:\\vg\\door.sys"));
  ASSERT_TRUE(term.WaitForTextInRow(22, "X-Modem Send Command line", kSlow));
  term.Send("6");
  ASSERT_TRUE(term.WaitForTextInRow(6, " Node 2 Setup ", kSlow));
  term.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(term, kSlow));

  ASSERT_TRUE(OpenDocumentation(term, kSlow));
  // Every page, one Enter at a time, back to the main screen.
  const auto at_main = [&] { return term.TextAt(22, 28, 24) == kConfigurationHint; };
  // The page's prompt is animated, so the program never goes quiet: a page
  // counts as drawn once the rows above the prompt have stayed the same for
  // 300 ms (under memcheck a page can arrive in pieces).
  const auto page_text = [&] {
    std::string text;
    for (int row = 1; row <= 22; ++row) text += term.RowText(row);
    return text;
  };
  const auto settled = [&](const std::string& before) {
    const auto deadline = std::chrono::steady_clock::now() + kSlow;
    std::string last = page_text();
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      term.Pump(milliseconds(50));
      const std::string now = page_text();
      quiet = now == last && now != before ? quiet + 1 : 0;
      last = now;
      if (quiet >= 6) return true;
    }
    return false;
  };
  const std::string prompt = " Press [ENTER] to continue or [ESC] to quit ";
  ASSERT_TRUE(term.WaitForText(22, 18, prompt, kSlow));
  ASSERT_TRUE(settled(""));
  for (int page = 0; page < 20 && !at_main(); ++page) {
    const std::string before = page_text();
    term.Send(keys::kEnter);
    ASSERT_TRUE(settled(before)) << "the page after Enter " << page + 1 << " was not drawn";
  }
  ASSERT_TRUE(WaitForMainScreen(term, kSlow));

  ASSERT_TRUE(AnswerSave(term, "y", kSlow));
  const std::optional<int> status = term.WaitForExit(kSlow);
  EXPECT_EQ(status, 0) << "97 is valgrind's own: it found errors";
  ExpectTerminalRestored(term);
  EXPECT_EQ(ReadFile(term.File("DA.CFG")), SiteRecordBytes("Valgrind BBS"));
  EXPECT_EQ(ReadFile(term.File("Node.cfg")),
            Counted("C:\\VG\\DOOR.SYS", 40) + std::string(252, '\0'));

  const std::string report = ReadFile(log).value_or("");
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("ERROR SUMMARY") != std::string::npos ||
        line.find("in use at exit") != std::string::npos ||
        line.find("definitely lost") != std::string::npos ||
        line.find("All heap blocks") != std::string::npos) {
      std::cout << "memcheck: " << line.substr(line.find(' ') + 1) << "\n";
    }
  }
}

}  // namespace
}  // namespace dacfg::e2e
