// SPDX-License-Identifier: MIT
// The program started as a door for one test (started_program.hpp, with a
// DoorHarness): its own scratch directory with the files the test puts
// there, the door started in it, and the main screen waited for where the
// test wants it.
//
//   StartedDoor door;
//   ASSERT_TRUE(door.StartInMainScreen({}, {{"DA.CFG", site}}));
//
// Kept apart from started_program.hpp so that the tests of the program on a
// terminal need neither the door's harness nor its slow line.
#pragma once

#include "e2e/door_harness.hpp"
#include "e2e/started_program.hpp"

namespace dacfg::e2e {

using StartedDoor = Started<DoorHarness, DoorOptions>;

}  // namespace dacfg::e2e
