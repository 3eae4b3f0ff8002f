// SPDX-License-Identifier: MIT
// Runs a program to its end without a terminal: standard input from a text
// (or /dev/null), standard output and standard error caught apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dacfg::e2e {

struct Outcome {
  int status = -1;  // the exit code; 128 + the signal that ended it
  std::string out;
  std::string err;
};

// arguments[0] is the program's path. With `input`, it is what the program reads
// on standard input; without, standard input is /dev/null. The program runs
// in `cwd` in a session of its own, with no controlling terminal, and gets a
// small fixed environment (the sanitizers' options of the test passed on).
// A program that has not ended after 10 s is killed, with a test failure.
Outcome RunWithoutTerminal(const std::vector<std::string>& arguments, const std::string& cwd,
                           const std::optional<std::string>& input = std::nullopt);

// The names in a directory, sorted.
std::vector<std::string> FilesIn(const std::string& dir);

}  // namespace dacfg::e2e
