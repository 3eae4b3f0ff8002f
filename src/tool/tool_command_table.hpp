// SPDX-License-Identifier: MIT
// The declarations of dacfg-tool's command line: every option and command
// with the words of its help. The command line is read by them and every
// --help is written from them, so the two cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_options.hpp"
#include "tool/tool_command_line.hpp"

namespace dacfg::tool {

enum ToolOption : int {
  kDirectoryOption = 2,
  kWaitOption,
  kNoBackupOption,
  kHelpOption,
  kVersionOption,
  kReplaceOption,
  kDropFileOption,
  kSetOption,
  kAllowControlOption,
};

struct OptionDeclaration {
  ProgramOption option;
  const char* value;  // the value's name in the help ("DIR"); nullptr for none
  const char* help;
};

struct CommandDeclaration {
  Command command;
  const char* name;       // "set node"
  const char* arguments;  // as the usage line gives them: "N FIELD VALUE [--allow-control]"
  const char* summary;    // the line of the tool's list of commands
  const char* about;      // what the command's help says first
  std::vector<std::pair<const char*, const char*>> operands;  // each operand's name and words
  std::vector<ToolOption> options;                            // -h and --help besides
  std::size_t least;                                          // operands it needs
  std::size_t most;                                           // operands it takes
};

// The options taken before the command.
std::span<const ToolOption> ToolOptions();
const OptionDeclaration& DeclarationOf(ToolOption option);
// The commands in the order of the help.
const std::vector<CommandDeclaration>& Commands();
// The command called `name` ("show", "set node"); nullptr for none.
const CommandDeclaration* CommandNamed(std::string_view name);

// The options of `options` and -h/--help, for the scanner.
std::vector<ProgramOption> ScannerOptions(std::span<const ToolOption> options);

// The usage of the tool and of a command, for a line that starts
// "Usage: ": the lines after the first are indented to follow it.
std::string ToolUsage();
std::string CommandUsage(const CommandDeclaration& command);
// The helps, each line at most 80 columns.
std::string ToolHelp();
std::string CommandHelp(const CommandDeclaration& command);
std::string GroupHelp(std::string_view group);

}  // namespace dacfg::tool
