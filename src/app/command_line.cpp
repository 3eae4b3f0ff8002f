// SPDX-License-Identifier: MIT
#include "app/command_line.hpp"

#include <cstdio>
#include <string>

#include "base/printable.hpp"
#include "base/program_options.hpp"

#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg {

namespace {

constexpr const char* kSynopsis = "dacfg [-C DIR] [--door] [--charset=utf-8|cp437|ascii]";

constexpr const char* kHelp =
    "\n"
    "Full-screen set-up of the Dial-Atlas BBS door. Run it in the directory that\n"
    "holds the door's configuration (or name it with -C): it edits the site record\n"
    "in DA.CFG and the node records in Node.cfg there.\n"
    "\n"
    "  -C DIR          work on the files in DIR instead of the current directory\n"
    "  --door          run as a BBS door: ANSI-BBS on standard input and output,\n"
    "                  which need not be a terminal; cp437 unless --charset says\n"
    "  --charset=NAME  the screen's character set: utf-8, cp437 (a BBS terminal)\n"
    "                  or ascii; chosen from TERM and the locale when not given\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Without a terminal (a script, ssh without -t) it runs only with --door.\n"
    "See dacfg(1).\n";

enum : int { kHelpOption = 2, kVersion, kCharset, kDoor, kDirectory };

constexpr ProgramOption kOptions[] = {
    {"help", 'h', false, kHelpOption}, {"version", 0, false, kVersion},
    {"charset", 0, true, kCharset},    {"door", 0, false, kDoor},
    {nullptr, 'C', true, kDirectory},
};

int UsageError(const std::string& what) {
  const std::string text = UsageErrorText("dacfg", what, kSynopsis, "dacfg");
  std::fputs(Printable(text, true).c_str(), stderr);
  return 2;
}

// --help or --version: the one argument there is.
int Answer(bool help) {
  if (help) {
    std::printf("Usage: %s\n       dacfg -h | --help | --version\n%s", kSynopsis, kHelp);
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
  OptionScanner scanner(argc, argv, kOptions, false);
  for (;;) {
    const ScannedArgument a = scanner.Next();
    switch (a.kind) {
      case ScannedArgument::Kind::kEnd:
        return std::nullopt;
      case ScannedArgument::Kind::kError:
        return UsageError(a.text);
      case ScannedArgument::Kind::kOperand:
      case ScannedArgument::Kind::kEndOfOptions:
        // The screens take no operand.
        return UsageError("unexpected argument '" + a.text + "'");
      case ScannedArgument::Kind::kOption:
        break;
    }
    switch (a.id) {
      case kHelpOption:
      case kVersion:
        // Exactly one argument: "--help --version" or "--help x" is a usage
        // error.
        if (argc != 2) {
          return UsageError("--help and --version stand alone");
        }
        return Answer(a.id == kHelpOption);
      case kCharset: {
        const std::optional<Charset> charset = CharsetNamed(a.text);
        if (!charset) {
          return UsageError("unknown character set '" + a.text + "' (utf-8, cp437 or ascii)");
        }
        options->charset = charset;
        break;
      }
      case kDoor:
        options->door = true;
        break;
      case kDirectory:
        options->directory = a.text;
        break;
    }
  }
}

}  // namespace dacfg
