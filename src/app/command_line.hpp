// The command line of dacfg. The full screen takes one option, --door (run
// as a BBS door on standard input and output); --help and --version answer
// on standard output before the terminal is opened, and any other argument is
// a usage error. Neither touches a file.
#pragma once

#include <optional>

namespace dacfg {

// What the arguments ask of the screens.
struct CommandLine {
  bool door = false;  // --door
};

// Handles the arguments. Returns the exit status when the program should
// end without starting the screens (0 after --help or --version, 2 after a
// usage error); nullopt when the screens run, as *command_line says.
std::optional<int> HandleCommandLine(int argc, char** argv, CommandLine* command_line);

}  // namespace dacfg
