#include "app/command_line.hpp"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "base/printable.hpp"

#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg {

namespace {

constexpr const char* kUsage =
    "Usage: dacfg [--door | --help | --version]\n"
    "\n"
    "Full-screen set-up of the Dial-Atlas BBS door. Run it in the directory that\n"
    "holds the door's configuration: it edits the site record in DA.CFG and the\n"
    "node records in Node.cfg there.\n"
    "\n"
    "  --door     run as a BBS door: ANSI-BBS in code page 437 on standard input\n"
    "             and output, which need not be a terminal\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See dacfg(1).\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "dacfg: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, CommandLine* command_line) {
  *command_line = CommandLine{};
  if (argc <= 1) return std::nullopt;

  enum : int { kHelp = 1, kVersion, kDoor };
  static const option kOptions[] = {
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {"door", no_argument, nullptr, kDoor},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // the message below names the argument itself
  optind = 1;
  // "+": stop at the first operand instead of moving operands to the end.
  const int option = getopt_long(argc, argv, "+", kOptions, nullptr);
  if (option == kDoor) {
    if (optind < argc) return UsageError("unexpected argument '" + Printable(argv[optind]) + "'");
    command_line->door = true;
    return std::nullopt;
  }
  if (option == kHelp || option == kVersion) {
    // Exactly one argument: "--help --version" or "--help x" is a usage error.
    if (optind < argc) return UsageError("unexpected argument '" + Printable(argv[optind]) + "'");
    if (option == kHelp) {
      std::fputs(kUsage, stdout);
    } else {
      std::fputs("dacfg " DACFG_VERSION "\n", stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fputs("dacfg: cannot write to standard output\n", stderr);
      return 1;
    }
    return 0;
  }
  // An unknown or ambiguous option, or an operand ("--" included): the screens
  // take no arguments.
  return UsageError("unknown argument '" + Printable(argv[1]) + "'");
}

}  // namespace dacfg
