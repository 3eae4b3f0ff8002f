// SPDX-License-Identifier: MIT
// Every signal whose default is to end the process (SIGKILL aside), sent in
// every screen: the program ends with status 128 + n, the terminal restored
// and the files as they were. SIGXFSZ is ignored: the program runs on.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

using std::chrono::milliseconds;

std::vector<int> TerminatingSignals() {
  std::vector<int> all = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                          SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                          SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                          SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
  return all;
}

std::string NameOf(int sig) {
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "SIGRTMIN" + std::to_string(sig - SIGRTMIN);
  return std::string("SIG") + sigabbrev_np(sig);
}

struct Screen {
  const char* name;
  // From a fresh start in the program's directory: true once the screen
  // is shown.
  std::function<bool(StartedProgram&)> reach;
};

const Screen kScreens[] = {
    {"main screen", [](StartedProgram& t) { return t.StartInMainScreen(); }},
    {"Site Info", [](StartedProgram& t) { return t.StartInMainScreen() && OpenSiteInfo(t); }},
    {"Site Info line editor",
     [](StartedProgram& t) {
       if (!t.StartInMainScreen() || !OpenSiteInfo(t)) return false;
       t.Send(keys::kEnter);
       t.Send("typed");
       return t.WaitForTextInRow(7, "Miratyped");
     }},
    {"Node Setup", [](StartedProgram& t) { return t.StartInMainScreen() && OpenNodeSetup(t); }},
    {"Node Setup line editor",
     [](StartedProgram& t) {
       if (!t.StartInMainScreen() || !OpenNodeSetup(t)) return false;
       t.Send(keys::kEnter);
       t.Send("TYPED");
       return t.WaitForTextInRow(7, "TYPED");
     }},
    {"documentation",
     [](StartedProgram& t) { return t.StartInMainScreen() && OpenDocumentation(t); }},
    {"save question",
     [](StartedProgram& t) {
       return t.StartInMainScreen() && EditBbsName(t, "Changed") && AnswerSave(t, "");
     }},
    {"fatal report",
     [](StartedProgram& t) {
       std::filesystem::create_directory(t.File("Node.cfg"));
       if (!t.StartInMainScreen() || !SelectMenu(t, MainMenu::kNodeSetup)) return false;
       t.Send(keys::kEnter);
       return t.WaitUntil(
           [&] {
             return ScreenText(t).find("Hit any key to return to system") != std::string::npos;
           },
           "the report's key prompt");
     }},
};

class EverySignal : public ::testing::TestWithParam<int> {};

TEST_P(EverySignal, InEveryScreenEndsWithTheTerminalRestored) {
  const int sig = GetParam();
  const std::string site = SiteRecordBytes("Old BBS");
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(std::string("in the ") + screen.name);
    StartedProgram term;
    WriteFile(term.File("DA.CFG"), site);
    ASSERT_TRUE(screen.reach(term));
    term.Pump(milliseconds(50));
    term.Signal(sig);
    if (sig == SIGXFSZ) {
      // Ignored: the program runs on, and still ends on SIGTERM.
      term.Pump(milliseconds(300));
      EXPECT_TRUE(term.Running());
      term.Signal(SIGTERM);
      EXPECT_EQ(term.WaitForExit(milliseconds(5000)), 128 + SIGTERM);
    } else {
      EXPECT_EQ(term.WaitForExit(milliseconds(5000)), 128 + sig);
      EXPECT_EQ(term.TermSignal(), 0) << "ended by the signal's default action";
    }
    ExpectTerminalRestored(term);
    EXPECT_EQ(ReadFile(term.File("DA.CFG")), site);
  }
}

// A fault of the program's own, made by a debugger that has the program
// raise the signal itself: the handler gives the terminal back at once and
// the signal then takes its default course (the process dies of it).
class OwnFault : public ::testing::TestWithParam<int> {};

TEST_P(OwnFault, RestoresTheTerminalAndDiesOfTheSignal) {
#ifdef DACFG_SANITIZED
  GTEST_SKIP() << "under a sanitizer the sanitizer reports the fault itself";
#endif
  if (::access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
  const int sig = GetParam();
  const std::string site = SiteRecordBytes("Old BBS");
  StartedProgram term;
  ASSERT_TRUE(term.StartInMainScreen({}, {{"DA.CFG", site}}));
  ASSERT_TRUE(OpenSiteInfo(term));
  const std::string command = "/usr/bin/gdb -nx -batch -p " + std::to_string(term.Pid()) +
                              " -ex 'call (int)raise(" + std::to_string(sig) +
                              ")' >/dev/null 2>&1 </dev/null";
  const int gdb = std::system(command.c_str());
  for (int i = 0; i < 300 && term.Running(); ++i) term.Pump(milliseconds(10));
  if (term.Running()) {
    term.Signal(SIGTERM);
    term.WaitForExit();
    GTEST_SKIP() << "gdb could not attach to the program (status " << gdb
                 << "; ptrace not allowed here?)";
  }
  term.Pump(milliseconds(100));  // what it wrote before it died
  EXPECT_EQ(term.TermSignal(), sig) << "the signal took its default course";
  ExpectTerminalRestored(term);
  EXPECT_EQ(ReadFile(term.File("DA.CFG")), site);
}

INSTANTIATE_TEST_SUITE_P(Fault, OwnFault, ::testing::Values(SIGSEGV, SIGABRT, SIGFPE),
                         [](const ::testing::TestParamInfo<int>& test_info) {
                           return NameOf(test_info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Fault, EverySignal, ::testing::ValuesIn(TerminatingSignals()),
                         [](const ::testing::TestParamInfo<int>& test_info) {
                           return NameOf(test_info.param);
                         });

}  // namespace
}  // namespace dacfg::e2e
