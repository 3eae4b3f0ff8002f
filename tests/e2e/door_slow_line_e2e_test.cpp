// SPDX-License-Identifier: MIT
// The door behind a slow line (a 2400 or 9600 baud caller): the notice's
// animation never queues output the line cannot carry, so after a time at
// the main menu a key's answer reaches the caller as fast as its own bytes
// allow. A tight line leaves what waits in the program's socket, where the
// program sees it; a buffering one hides it, and the drop file's baud rate
// paces the animation instead.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"
#include "support/drop_files.hpp"

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

// Long enough for a pile-up to show: unpaced, the animation would send about
// 1,100 bytes a second while the menu waits, far more than these lines carry.
constexpr auto kIdle = std::chrono::seconds(4);
// What may reach the caller from a key until its answer shows: the answer
// itself (the menu bar and the hint redrawn, the notice restored) and at
// most one step of the animation that was on the line already.
constexpr std::size_t kRightAnswerBytes = 300;
constexpr std::size_t kNodeSetupBytes = 2200;
// The one slack of the timing: the program's reaction and the line's own
// step, on a loaded machine.
constexpr duration<double> kSlack{0.5};
// The waits, so that a case that fails still ends within the e2e tests'
// 60 s: the first screen needs some 20 s on the slowest line, an answer at
// most kNodeSetupBytes / 240 + kSlack, under 10 s.
constexpr milliseconds kFirstScreenWait{40000};
constexpr milliseconds kAnswerWait{20000};

struct LineCase {
  const char* name;
  int rate;      // bytes a second
  bool buffers;  // the line hides its queue
  long baud;     // in the drop file; 0: none given
};

std::string Name(const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; }
void PrintTo(const LineCase& line, std::ostream* os) { *os << line.name; }

class DoorSlowLineTest : public ::testing::TestWithParam<LineCase> {};

INSTANTIATE_TEST_SUITE_P(Lines, DoorSlowLineTest,
                         ::testing::Values(LineCase{"Tight240", 240, false, 0},
                                           LineCase{"Tight960", 960, false, 0},
                                           LineCase{"Buffering240At2400Baud", 240, true, 2400}),
                         Name);

TEST_P(DoorSlowLineTest, AKeysAnswerIsNotQueuedBehindTheAnimation) {
  const LineCase& line = GetParam();
  std::vector<std::string> drop = test::DoorSys(52);
  drop[1] = std::to_string(line.baud);
  drop[25] = "1";  // the SysOp's user record
  const std::string site = test::SiteRecordBytes("Lantern Street", "Tam", "Reyes", "NO");
  StartedDoor door;
  ASSERT_TRUE(door.Start({.args = {"--drop-file=DOOR.SYS"},
                          .trusted_caller = false,
                          .line_rate = line.rate,
                          .line_buffers = line.buffers},
                         {{"DA.CFG", site}, {"DOOR.SYS", test::JoinLines(drop, "\r\n")}}));
  // The first screen is some 4,700 bytes: 20 s at 240 a second.
  ASSERT_TRUE(WaitForMainScreen(door, kFirstScreenWait));
  door.Pump(kIdle);
  EXPECT_LE(door.Line().Waiting(), 200u) << "nothing piles up while the menu waits";

  const auto answer = [&](std::string_view key, const std::function<bool()>& shown,
                          std::size_t budget, const char* what) {
    SCOPED_TRACE(what);
    const std::size_t mark = door.RawOutput().size();
    const auto start = Clock::now();
    door.Send(key);
    ASSERT_TRUE(door.WaitUntil(shown, what, kAnswerWait));
    const duration<double> took = Clock::now() - start;
    const std::size_t bytes = door.RawOutput().size() - mark;
    EXPECT_LE(bytes, budget) << "bytes ahead of the answer";
    EXPECT_LE(took.count(), static_cast<double>(bytes) / line.rate + kSlack.count())
        << bytes << " bytes at " << line.rate << " a second";
  };
  answer(
      keys::kRight, [&] { return door.TextAt(22, 35, 11) == "Setup Nodes"; }, kRightAnswerBytes,
      "Right: Node Setup selected");
  // The menu waits again, then Enter opens the box.
  door.Pump(kIdle);
  answer(
      keys::kEnter,
      [&] {
        return door.TextAt(6, 33, 14) == " Node 1 Setup " &&
               door.TextAt(22, 27, 26) == "Drop file location & name ";
      },
      kNodeSetupBytes, "Enter: the Node Setup box");
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 129);
}

}  // namespace
}  // namespace dacfg::e2e
