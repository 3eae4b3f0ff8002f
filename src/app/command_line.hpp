// The command line of dacfg. The full screen takes no options; --help and
// --version answer on standard output before the terminal is opened, and any
// other argument is a usage error. Neither touches a file.
#pragma once

#include <optional>

namespace dacfg {

// Handles the arguments. Returns the exit status when the program should
// end without starting the screens (0 after --help or --version, 2 after a
// usage error); nullopt when there are no arguments and the screens run.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace dacfg
