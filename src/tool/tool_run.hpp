// SPDX-License-Identifier: MIT
// Runs what dacfg-tool's command line asks, on the files of the current
// directory.
#pragma once

#include "files/file_system.hpp"
#include "files/record_file.hpp"
#include "tool/tool_command_line.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {

// Runs the request's command; `fs` is what the import's document is read
// through (the files' own seam in the program). Gives the command's exit
// status; a refusal before anything is done throws Refusal, a file failure
// FileFailure.
int RunRequest(const ToolRequest& request, RecordFiles& files, FileSystem& fs, Output& output);

}  // namespace dacfg::tool
