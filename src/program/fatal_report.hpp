// SPDX-License-Identifier: MIT
// The report of a fatal error, written where the console's cursor stands.
#pragma once

#include "base/fatal_error.hpp"
#include "console/console.hpp"
#include "files/record_file.hpp"

namespace dacfg {

inline constexpr Duration kFatalPause = std::chrono::milliseconds(200);

// Writes the report teletype-fashion, and when keyboard and screen are a
// terminal asks for a key ("Hit any key to return to system"), throwing away
// the keys typed before. Closes every file. Gives the exit status: the
// error's code, so that a failure never looks like success.
int ReportFatalError(Console& console, RecordFiles& files, const FatalErrorException& error);

}  // namespace dacfg
