// SPDX-License-Identifier: MIT
// The program started for one test: a scratch directory of its own with the
// files the test puts there, the program started in it, and, where the test
// wants it, the main screen waited for. It is the harness itself, so every
// step of journeys.hpp takes it:
//
//   StartedProgram term;
//   ASSERT_TRUE(term.StartInMainScreen({.env = {"TERM=vt100"}}, {{"DA.CFG", site}}));
//   ASSERT_TRUE(OpenSiteInfo(term));
//   EXPECT_EQ(ReadFile(term.File("Node.cfg")), std::string());
//
// StartedDoor (started_door.hpp) does the same for the program as a door.
// The directory is made before the program starts and removed only after the
// harness has ended it.
#pragma once

#include <chrono>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {

// A file the test puts into the directory before the start: its name there
// and every byte of it.
struct FileBytes {
  std::string name;
  std::string bytes;
};

namespace started_detail {
// The directory, held by a base named before the harness: made before it
// and removed after it.
struct ScratchHolder {
  TempDir scratch;
};
}  // namespace started_detail

template <class Harness, class Options>
class Started : private started_detail::ScratchHolder, public Harness {
 public:
  const TempDir& dir() const { return scratch; }
  // dir()/name
  std::string File(std::string_view name) const { return scratch.File(name); }

  // Writes `files` into the directory and starts the program there (in
  // options.cwd instead, when the test names another place, such as a file
  // system mounted inside the directory). False, with a failure at the
  // caller's line, when the program cannot be started.
  bool Start(Options options = {}, const std::vector<FileBytes>& files = {},
             std::source_location where = std::source_location::current()) {
    for (const FileBytes& file : files) WriteFile(scratch.File(file.name), file.bytes);
    if (options.cwd.empty()) options.cwd = scratch.path();
    return Harness::Start(options, where);
  }

  // Start, then the main screen.
  bool StartInMainScreen(Options options = {}, const std::vector<FileBytes>& files = {},
                         milliseconds timeout = kDefaultTimeout,
                         std::source_location where = std::source_location::current()) {
    return Start(std::move(options), files, where) && WaitForMainScreen(*this, timeout, where);
  }
};

using StartedProgram = Started<PtyHarness, StartOptions>;

}  // namespace dacfg::e2e
