// SPDX-License-Identifier: MIT
// dacfg-tool's command line: what a run is asked to do, or the answer it
// gives at once (the help, the version, a usage error).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/node_config.hpp"
#include "records/site_config.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {

enum class Command {
  kShow,
  kCheck,
  kGetSite,
  kGetNode,
  kExport,
  kImport,
  kSetSite,
  kSetNode,
  kCopyNode,
  kSchema,
  kDoorPassword
};

// A command and its arguments, each checked as far as the command line can.
struct ToolRequest {
  Command command = Command::kShow;
  std::string directory;  // -C; empty: the current directory
  int wait_seconds = 10;
  bool keep_backups = true;
  // show N or A-B: those nodes alone
  std::optional<NodeRange> nodes;
  // import
  std::string import_file;  // "-": standard input
  // door-password
  std::string password_file;
  ImportMode import_mode = ImportMode::kMerge;
  // get and set: the field; set: the value and whether it may hold control
  // bytes
  SiteField site_field = SiteField::kBbsName;
  NodeField node_field = NodeField::kDropFile;
  std::string value;  // as given: UTF-8
  ControlBytes control = ControlBytes::kRefused;
  // get node N, set node N, copy-node FROM
  std::int16_t node = 0;
  // copy-node TO, and each field's pattern (--drop-file, --set)
  NodeRange to{0, 0};
  std::vector<FieldPattern> patterns;
};

// What the arguments ask: a request to run, or what to print and the status
// to end with.
struct CommandLine {
  std::optional<ToolRequest> request;
  int status = kStatusOk;
  std::string out;  // the help or the version, for standard output
  std::string err;  // a usage error, for standard error (not yet made printable)
};

// Reads the arguments; `version` is what --version prints. The scan is
// getopt_long's (base/program_options.hpp): one at a time.
CommandLine ReadCommandLine(int argc, char** argv, const std::string& version);

}  // namespace dacfg::tool
