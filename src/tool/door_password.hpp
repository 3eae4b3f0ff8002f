// SPDX-License-Identifier: MIT
// dacfg-tool door-password FILE: the door password's hash written to FILE.
// The password is asked twice with no echo when standard input is a
// terminal (the questions on standard error), or read as one line of
// standard input otherwise. It is printable ASCII, as a BBS caller types it
// in code page 437, no longer than the door takes, and every copy of it is
// wiped once hashed.
#pragma once

#include <string>

#include "files/file_system.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {

// Refusal (nothing written) for a password that is empty, too long, not
// printable ASCII, typed differently the second time, or that cannot be read, and
// for a file that cannot be written. The note that it was written names it
// as `shown`.
int DoorPassword(FileSystem& fs, const std::string& file, const std::string& shown, Output& output);

// The problem with a password, or empty.
std::string PasswordProblem(std::string_view password);

}  // namespace dacfg::tool
