// SPDX-License-Identifier: MIT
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
    "Usage: dacfg [--door] [--charset=utf-8|cp437|ascii]\n"
    "       dacfg --help | --version\n"
    "\n"
    "Full-screen set-up of the Dial-Atlas BBS door. Run it in the directory that\n"
    "holds the door's configuration: it edits the site record in DA.CFG and the\n"
    "node records in Node.cfg there.\n"
    "\n"
    "  --door          run as a BBS door: ANSI-BBS on standard input and output,\n"
    "                  which need not be a terminal; cp437 unless --charset says\n"
    "  --charset=NAME  the screen's character set: utf-8, cp437 (a BBS terminal)\n"
    "                  or ascii; chosen from TERM and the locale when not given\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "See dacfg(1).\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "dacfg: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// --help or --version: the one argument there is.
int Answer(bool help) {
  if (help) {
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

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, RunOptions* options) {
  *options = RunOptions{};
  if (argc <= 1) return std::nullopt;

  enum : int { kHelp = 1, kVersion, kCharset, kDoor };
  static const option kOptions[] = {
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {"charset", required_argument, nullptr, kCharset},
      {"door", no_argument, nullptr, kDoor},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // the messages below name the argument themselves
  optind = 1;
  for (;;) {
    const int before = optind;
    // "+": stop at the first operand instead of moving operands to the end.
    const int option = getopt_long(argc, argv, "+", kOptions, nullptr);
    // The end of the options; getopt steps over a "--" that ends them, an
    // operand too: the screens take none.
    if (option == -1) {
      if (optind > before || optind < argc) {
        return UsageError("unknown argument '" + Printable(argv[before]) + "'");
      }
      break;
    }
    switch (option) {
      case kHelp:
      case kVersion:
        // Exactly one argument: "--help --version" or "--help x" is a usage
        // error.
        if (argc != 2) {
          const int other = before == 1 ? optind : 1;
          return UsageError("unexpected argument '" + Printable(argv[other < argc ? other : 1]) +
                            "'");
        }
        return Answer(option == kHelp);
      case kCharset: {
        const std::optional<Charset> charset = CharsetNamed(optarg);
        if (!charset) {
          return UsageError("unknown character set '" + Printable(optarg) +
                            "' (utf-8, cp437 or ascii)");
        }
        options->charset = charset;
        break;
      }
      case kDoor:
        options->door = true;
        break;
      default:
        // An unknown or ambiguous option, or --charset without its name.
        return UsageError("unknown argument '" + Printable(argv[before]) + "'");
    }
  }
  return std::nullopt;
}

}  // namespace dacfg
