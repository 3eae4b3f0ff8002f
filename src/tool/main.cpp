// SPDX-License-Identifier: MIT
// dacfg-tool: shows, checks, exports, imports and sets the records of
// "DA.CFG" and "Node.cfg" from the command line, with the full-screen
// program's own record code.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>

#include "base/printable.hpp"
#include "base/program_options.hpp"
#include "files/file_system.hpp"
#include "tool/tool_command_line.hpp"
#include "tool/tool_run.hpp"

#ifndef DACFG_VERSION
// Used when the build passes no version. A build that does must define it as a quoted string,
// because Run appends it to a std::string.
#define DACFG_VERSION "0"
#endif

namespace {

using namespace dacfg;
using namespace dacfg::tool;

// Writes all of text; false on a write error.
bool WriteAll(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  // A buffered write can succeed in fwrite and fail only when the bytes leave the buffer, so the
  // flush is part of the result. Without it a full disk would show after the exit status was
  // already chosen.
  return std::fflush(stream) == 0;
}

// Every message goes to standard error through here: a value, a key or a
// name from outside never reaches the terminal as a control sequence.
void Report(const std::string& text) { WriteAll(stderr, Printable(text, true)); }

// A command that ran to its end: what it has to say, and its status unless
// standard output could not take it.
int ReportDone(const Output& output, int status) {
  if (!WriteAll(stdout, output.out)) {
    const ErrorCode code = FileErrorCode(FileOperation::kWrite, errno);
    Report(std::string("dacfg-tool: standard output: ") + ErrorMessageOf(code) + "\n");
    return kStatusRefused;
  }
  Report(output.err);
  return status;
}

// A command that was refused or failed: what it said before, then why. The
// message of a file failure carries the program's error message ("Disk
// full"); the status is the tool's own, whatever the failure.
int ReportFailure(const Output& output, const Error& error) {
  WriteAll(stdout, output.out);
  Report(output.err + "dacfg-tool: " + error.what() + "\n");
  return kStatusRefused;
}

int Run(int argc, char** argv) {
  const CommandLine line = ReadCommandLine(argc, argv, std::string("dacfg-tool ") + DACFG_VERSION);
  if (!line.request) {
    WriteAll(stdout, line.out);
    Report(line.err);
    return line.status;
  }
  const ToolRequest& request = *line.request;
  PosixFileSystem fs;
  if (!request.directory.empty()) {
    if (const std::optional<std::string> problem = EnterDirectory(fs, request.directory)) {
      Report("dacfg-tool: " + *problem + "\n");
      return kStatusRefused;
    }
  }
  RecordFiles files(fs);
  files.SetLockPatience(request.wait_seconds * 1000, 1000);
  // The tool flushes each file once, when it is closed after its writes,
  // before it reports success.
  files.SyncEachWrite(false);
  if (request.keep_backups) files.KeepBackups();
  Output output;
  int status = kStatusOk;
  try {
    status = RunRequest(request, files, fs, output);
  } catch (const Error& error) {
    return ReportFailure(output, error);
  }
  return ReportDone(output, status);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit is reported as "Disk full", not a kill.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Not a failure the tool knows (out of memory, say).
    Report(std::string("dacfg-tool: ") + e.what() + "\n");
    return kStatusRefused;
  }
}
