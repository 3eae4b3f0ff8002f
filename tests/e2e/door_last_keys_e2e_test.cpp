// SPDX-License-Identifier: MIT
// A caller's last keys: keys that arrive together with the hang-up are all
// taken before the door ends, on every transport a BBS hands a door.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/door_harness.hpp"
#include "e2e/journeys.hpp"
#include "e2e/robust_process.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using robust::ProcessState;
using test::Counted;
using test::SiteRecordBytes;
using Clock = std::chrono::steady_clock;

// The keys and the hang-up reach the program together: it is stopped while
// the caller types and closes the connection, and finds both waiting when it
// goes on.
::testing::AssertionResult TypeAndHangUpTogether(DoorHarness& door, std::string_view keys) {
  door.Signal(SIGSTOP);
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (ProcessState(door.Pid()) != 'T') {
    if (Clock::now() > deadline) return ::testing::AssertionFailure() << "the door never stopped";
    std::this_thread::sleep_for(milliseconds(5));
  }
  door.Send(keys);
  door.HangUp();
  door.Signal(SIGCONT);
  return ::testing::AssertionSuccess();
}

struct LastKeysCase {
  const char* name;
  // From the main screen to where the last keys are typed.
  std::function<bool(DoorHarness&)> steps;
  std::string last_keys;
  int status;
  std::string site;   // DA.CFG afterwards
  std::string nodes;  // Node.cfg afterwards
};

const std::string kSite = SiteRecordBytes("Lantern Street", "Mira", "Osgun", "NO");

const LastKeysCase kCases[] = {
    {"Y to the save question saves and ends the program",
     [](DoorHarness& d) {
       if (!OpenSiteInfo(d)) return false;
       d.Send("\rAda\r");
       if (!d.WaitForText(7, 25, "MiraAda")) return false;
       d.Send(keys::kEscape);
       return WaitForMainScreen(d) && ChooseExit(d) && d.WaitForText(6, 28, kSaveQuestion);
     },
     "y", 0, SiteRecordBytes("Lantern Street", "MiraAda", "Osgun", "NO"), ""},
    {"a field typed and entered is stored", [](DoorHarness& d) { return OpenNodeSetup(d); },
     "\rc:\\door.sys\r", 129, kSite, Counted("C:\\DOOR.SYS", 40) + std::string(6 * 42, '\0')},
};

class DoorLastKeysTest : public ::testing::TestWithParam<Transport> {};

TEST_P(DoorLastKeysTest, KeysThatCameWithTheHangUpAreTaken) {
  for (const LastKeysCase& c : kCases) {
    SCOPED_TRACE(c.name);
    StartedDoor door;
    ASSERT_TRUE(door.StartInMainScreen({.transport = GetParam()}, {{"DA.CFG", kSite}}));
    ASSERT_TRUE(c.steps(door));
    ASSERT_TRUE(TypeAndHangUpTogether(door, c.last_keys));
    EXPECT_EQ(door.WaitForExit(), c.status);
    EXPECT_EQ(ReadFile(door.File("DA.CFG")), c.site);
    EXPECT_EQ(ReadFile(door.File("Node.cfg")).value_or(""), c.nodes);
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, DoorLastKeysTest,
                         ::testing::Values(Transport::kSocketPair, Transport::kTcp,
                                           Transport::kPipes),
                         TransportName);

}  // namespace
}  // namespace dacfg::e2e
