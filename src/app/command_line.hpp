// SPDX-License-Identifier: MIT
// The command line of dacfg. -h/--help and --version answer on standard
// output before the terminal is opened; -C DIR works in DIR; --door runs the
// screens as a BBS door, for the SysOp its drop file names (--drop-file) or
// any caller the BBS lets in (--trusted-caller); --charset chooses the
// character set of the screen; any other argument is a usage error. None of
// them touches a file.
#pragma once

#include <optional>
#include <string>

#include "platform/charset.hpp"

namespace dacfg {

// What the command line asks of the run.
struct RunOptions {
  // --charset=utf-8|cp437|ascii; nothing: chosen from TERM and the locale.
  std::optional<Charset> charset;
  // --door: a BBS door on standard input and output.
  bool door = false;
  // -C DIR: the directory of the files; empty: the current one.
  std::string directory;
  // The door's: --drop-file=FILE (empty: none), with --sysop-record=N,
  // --sysop-level=N and --sysop-name on who the SysOp is; --trusted-caller,
  // --telnet, --password-file=FILE (empty: none) and --no-syslog. --door
  // comes with --drop-file or --trusted-caller, and they with --door.
  std::string drop_file;
  std::optional<long> sysop_record;
  std::optional<long> sysop_level;
  bool sysop_name = false;
  bool trusted_caller = false;
  bool telnet = false;
  std::string password_file;
  bool no_syslog = false;
};

// Handles the arguments. Returns the exit status when the program should
// end without starting the screens (0 after --help or --version, 2 after a
// usage error); nullopt when the screens run, with *options as the
// arguments say.
std::optional<int> HandleCommandLine(int argc, char** argv, RunOptions* options);

}  // namespace dacfg
