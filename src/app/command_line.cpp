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

// Turns the arguments into a RunOptions for the screens or into an exit status. HandleCommandLine
// pulls one argument at a time from a scanner driven by kOptions; TakeOption stores the general
// options and flags and passes the remaining ids to TakeDoorValue for the door's values. The rules
// between options are checked only when the scan has ended, so --door may come before or after the
// options that need it. A problem travels back as text, and UsageError prints it and gives the
// status.
constexpr const char* kSynopsis = "dacfg [-C DIR] [--charset=NAME] [--door --drop-file=FILE ...]";

// The forms of the command line after the synopsis, as --help shows them.
constexpr const char* kForms =
    "       dacfg --door --drop-file=FILE [--sysop-record=N] [--sysop-level=N]\n"
    "             [--sysop-name] [--password-file=FILE] [--telnet] [--no-syslog]\n"
    "             [-C DIR] [--charset=NAME]\n"
    "       dacfg --door --trusted-caller [--password-file=FILE] [--telnet]\n"
    "             [--no-syslog] [-C DIR] [--charset=NAME]\n"
    "       dacfg -h | --help | --version\n";

// Written by hand apart from kOptions, so an option added, renamed or dropped there has to be
// changed here and in kForms too.
constexpr const char* kHelp =
    "\n"
    "Full-screen set-up of the Dial-Atlas BBS door. Run it in the directory that\n"
    "holds the door's configuration (or name it with -C): it edits the site record\n"
    "in DA.CFG and the node records in Node.cfg there.\n"
    "\n"
    "  -C DIR              work on the files in DIR instead of the current directory\n"
    "  --door              run as a BBS door: ANSI-BBS on the caller's connection,\n"
    "                      which need not be a terminal; cp437 unless --charset says\n"
    "  --drop-file=FILE    the BBS's DOOR32.SYS or DOOR.SYS: only the SysOp gets in,\n"
    "                      the caller of the SysOp's user record\n"
    "  --sysop-record=N    the SysOp's user record number (1 when not given)\n"
    "  --sysop-level=N     a caller of security level N or more gets in too\n"
    "  --sysop-name        a caller whose real name is the SysOp's gets in too\n"
    "  --trusted-caller    no drop file: the BBS lets only the SysOp in\n"
    "  --password-file=FILE  then ask for the door password whose hash FILE holds\n"
    "  --telnet            a raw telnet connection (by itself on DOOR32.SYS's socket)\n"
    "  --no-syslog         log callers on standard error instead of syslog\n"
    "  --charset=NAME      the screen's character set: utf-8, cp437 (a BBS terminal)\n"
    "                      or ascii; chosen from TERM and the locale when not given\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Without a terminal (a script, ssh without -t) it runs only with --door.\n"
    "See dacfg(1).\n";

// Each id ties a row of kOptions to the case that handles it. An id with no case in TakeOption or
// TakeDoorValue would pass both defaults and be accepted without effect.
enum : int {
  kHelpOption = 2,
  kVersion,
  kCharset,
  kDoor,
  kDirectory,
  kDropFile,
  kSysopRecord,
  kSysopLevel,
  kSysopName,
  kTrustedCaller,
  kTelnet,
  kNoSyslog,
  kPasswordFile,
};

// A row holds the long name, the short letter, whether a value follows, and the id. nullptr stands
// for no long name (-C has none) and 0 for no short letter.
constexpr ProgramOption kOptions[] = {
    {"help", 'h', false, kHelpOption},
    {"version", 0, false, kVersion},
    {"charset", 0, true, kCharset},
    {"door", 0, false, kDoor},
    {nullptr, 'C', true, kDirectory},
    {"drop-file", 0, true, kDropFile},
    {"sysop-record", 0, true, kSysopRecord},
    {"sysop-level", 0, true, kSysopLevel},
    {"sysop-name", 0, false, kSysopName},
    {"trusted-caller", 0, false, kTrustedCaller},
    {"telnet", 0, false, kTelnet},
    {"no-syslog", 0, false, kNoSyslog},
    {"password-file", 0, true, kPasswordFile},
};

// "OPTION needs --drop-file", appended, not copied whole: GCC copies a
// literal of 31 bytes as two overlapping 16-byte pieces, and lintian reads
// "neeeds" in the binary.
std::string NeedsDropFile(const char* option) {
  return std::string(option).append(" needs").append(" --drop-file");
}

// The door's options hang together: who is calling must be known, and they
// mean nothing without --door.
std::optional<std::string> DoorOptionsProblem(const RunOptions& o) {
  // An empty file name can mean "not given" because TakeDoorValue refuses an empty one. A new door
  // option needs a row here, or it would be accepted without --door.
  const struct {
    bool given;
    const char* name;
    bool needs_drop_file;
  } door_options[] = {
      {!o.drop_file.empty(), "--drop-file", false},
      {o.sysop_record.has_value(), "--sysop-record", true},
      {o.sysop_level.has_value(), "--sysop-level", true},
      {o.sysop_name, "--sysop-name", true},
      {o.trusted_caller, "--trusted-caller", false},
      {o.telnet, "--telnet", false},
      {o.no_syslog, "--no-syslog", false},
      {!o.password_file.empty(), "--password-file", false},
  };
  // This pass comes first, so --sysop-level=5 alone is told it is for --door, not that it needs a
  // drop file. With several such options, the first in table order is named.
  for (const auto& option : door_options) {
    if (option.given && !o.door) return std::string(option.name) + " is for --door";
  }
  // Giving both --drop-file and --trusted-caller passes this check.
  if (o.door && o.drop_file.empty() && !o.trusted_caller) {
    return "--door needs --drop-file=FILE (who is calling) or --trusted-caller (the BBS "
           "lets only the SysOp in)";
  }
  // With --door given, an empty drop file here means --trusted-caller. So --door --trusted-caller
  // --sysop-name ends here: the --sysop options are matched against the caller a drop file
  // describes, and there is none.
  for (const auto& option : door_options) {
    if (option.given && option.needs_drop_file && o.drop_file.empty()) {
      return NeedsDropFile(option.name);
    }
  }
  return std::nullopt;
}

// The highest security level --sysop-level takes, and record --sysop-record.
constexpr long kHighestNumber = 999'999'999;

// The text can quote an argument just as it was typed, so the whole of it goes through Printable
// before it reaches standard error.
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
  // Standard output may be buffered, so a full disk or closed pipe can show only at the flush;
  // ferror also catches a write that failed earlier. The status 1 keeps this apart from a usage
  // error's 2.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("dacfg: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

// A door option that takes a value: what is wrong with it, if anything.
std::optional<std::string> TakeDoorValue(int id, const std::string& text, RunOptions* options) {
  switch (id) {
    case kDropFile:
      if (text.empty()) return "--drop-file needs the drop file's name";
      options->drop_file = text;
      break;
    case kPasswordFile:
      if (text.empty()) return "--password-file needs the password file's name";
      options->password_file = text;
      break;
    case kSysopRecord:
      options->sysop_record = DecimalNumber(text, kHighestNumber);
      // The number is stored before it is tested; a refused text leaves the optional empty and the
      // run ends with a usage error. The message spells out the range, so a change to
      // kHighestNumber must be made here and for --sysop-level as well.
      if (!options->sysop_record) {
        return "--sysop-record takes a user record number, 0 to 999999999: '" + text + "'";
      }
      break;
    case kSysopLevel:
      options->sysop_level = DecimalNumber(text, kHighestNumber);
      if (!options->sysop_level) {
        return "--sysop-level takes a security level, 0 to 999999999: '" + text + "'";
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

// An option: what is wrong with it, if anything.
std::optional<std::string> TakeOption(const ScannedArgument& a, RunOptions* options) {
  switch (a.id) {
    case kCharset:
      options->charset = CharsetNamed(a.text);
      if (!options->charset)
        return "unknown character set '" + a.text + "' (utf-8, cp437 or ascii)";
      break;
    case kDoor:
      options->door = true;
      break;
    case kDirectory:
      // A repeated option replaces the earlier value: -C a -C b works in b, not in a/b.
      options->directory = a.text;
      break;
    case kSysopName:
      options->sysop_name = true;
      break;
    case kTrustedCaller:
      options->trusted_caller = true;
      break;
    case kTelnet:
      options->telnet = true;
      break;
    case kNoSyslog:
      options->no_syslog = true;
      break;
    default:
      return TakeDoorValue(a.id, a.text, options);
  }
  return std::nullopt;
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
    // Handled before TakeOption, as soon as it is met. With --help alone argc is 2 and the help is
    // shown; --door --help makes it 3, a usage error. In "x --help" the operand x is reported
    // first.
    if (a.id == kHelpOption || a.id == kVersion) {
      // Exactly one argument: "--help --version" or "--help x" is a usage
      // error.
      if (argc != 2) return UsageError("--help and --version stand alone");
      return Answer(a.id == kHelpOption);
    }
    if (const std::optional<std::string> problem = TakeOption(a, options)) {
      return UsageError(*problem);
    }
  }
}

}  // namespace dacfg
