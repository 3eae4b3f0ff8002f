// SPDX-License-Identifier: MIT
#include "app/command_line.hpp"

#include <cstdio>
#include <string>

#include "base/decimal_number.hpp"
#include "base/printable.hpp"
#include "base/program_options.hpp"

#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg {

namespace {

constexpr const char* kSynopsis = "dacfg [-C DIR] [--charset=NAME] [--door --drop-file=FILE ...]";

// The forms of the command line after the synopsis, as --help shows them.
constexpr const char* kForms =
    "       dacfg --door --drop-file=FILE [--sysop-level=N] [--telnet] [-C DIR]\n"
    "             [--charset=NAME]\n"
    "       dacfg --door --trusted-caller [--telnet] [-C DIR] [--charset=NAME]\n"
    "       dacfg -h | --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Full-screen set-up of the Dial-Atlas BBS door. Run it in the directory that\n"
    "holds the door's configuration (or name it with -C): it edits the site record\n"
    "in DA.CFG and the node records in Node.cfg there.\n"
    "\n"
    "  -C DIR            work on the files in DIR instead of the current directory\n"
    "  --door            run as a BBS door: ANSI-BBS on the caller's connection,\n"
    "                    which need not be a terminal; cp437 unless --charset says\n"
    "  --drop-file=FILE  the BBS's DOOR32.SYS or DOOR.SYS: only the SysOp gets in\n"
    "  --sysop-level=N   a caller of security level N or more gets in too\n"
    "  --trusted-caller  no drop file: the BBS lets only the SysOp in\n"
    "  --telnet          a raw telnet connection (by itself on DOOR32.SYS's socket)\n"
    "  --charset=NAME    the screen's character set: utf-8, cp437 (a BBS terminal)\n"
    "                    or ascii; chosen from TERM and the locale when not given\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Without a terminal (a script, ssh without -t) it runs only with --door.\n"
    "See dacfg(1).\n";

enum : int {
  kHelpOption = 2,
  kVersion,
  kCharset,
  kDoor,
  kDirectory,
  kDropFile,
  kSysopLevel,
  kTrustedCaller,
  kTelnet,
};

constexpr ProgramOption kOptions[] = {
    {"help", 'h', false, kHelpOption},     {"version", 0, false, kVersion},
    {"charset", 0, true, kCharset},        {"door", 0, false, kDoor},
    {nullptr, 'C', true, kDirectory},      {"drop-file", 0, true, kDropFile},
    {"sysop-level", 0, true, kSysopLevel}, {"trusted-caller", 0, false, kTrustedCaller},
    {"telnet", 0, false, kTelnet},
};

// The door's options hang together: who is calling must be known, and they
// mean nothing without --door.
std::optional<std::string> DoorOptionsProblem(const RunOptions& o) {
  if (!o.door) {
    if (!o.drop_file.empty()) return "--drop-file is for --door";
    if (o.sysop_level) return "--sysop-level is for --door";
    if (o.trusted_caller) return "--trusted-caller is for --door";
    if (o.telnet) return "--telnet is for --door";
    return std::nullopt;
  }
  if (o.drop_file.empty() && !o.trusted_caller) {
    return "--door needs --drop-file=FILE (who is calling) or --trusted-caller (the BBS "
           "lets only the SysOp in)";
  }
  if (o.sysop_level && o.drop_file.empty()) {
    // Appended, not copied whole: GCC copies a 31-byte literal as two
    // overlapping 16-byte pieces, and lintian reads "neeeds" in the binary.
    return std::string("--sysop-level needs").append(" --drop-file");
  }
  return std::nullopt;
}

// The highest security level --sysop-level takes.
constexpr long kHighestLevel = 999'999'999;

int UsageError(const std::string& what) {
  const std::string text = UsageErrorText("dacfg", what, kSynopsis, "dacfg");
  std::fputs(Printable(text, true).c_str(), stderr);
  return 2;
}

// --help or --version: the one argument there is.
int Answer(bool help) {
  if (help) {
    std::printf("Usage: %s\n%s%s", kSynopsis, kForms, kHelp);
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
        if (const std::optional<std::string> problem = DoorOptionsProblem(*options)) {
          return UsageError(*problem);
        }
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
      case kDropFile:
        if (a.text.empty()) return UsageError("--drop-file needs the drop file's name");
        options->drop_file = a.text;
        break;
      case kSysopLevel:
        options->sysop_level = DecimalNumber(a.text, kHighestLevel);
        if (!options->sysop_level) {
          return UsageError("--sysop-level takes a security level, 0 to 999999999: '" + a.text +
                            "'");
        }
        break;
      case kTrustedCaller:
        options->trusted_caller = true;
        break;
      case kTelnet:
        options->telnet = true;
        break;
    }
  }
}

}  // namespace dacfg
