// SPDX-License-Identifier: MIT
// dacfg: the set-up utility of the Dial-Atlas BBS door.
#include <cstdio>
#include <exception>

#include "app/command_line.hpp"
#include "app/door_entry.hpp"
#include "base/printable.hpp"
#include "base/program_options.hpp"
#include "files/editor_lock.hpp"
#include "files/file_system.hpp"
#include "program/fatal_report.hpp"
#include "program/lock_notice.hpp"
#include "program/state_loop.hpp"
#include "records/node_config.hpp"
#include "terminal/terminal.hpp"

namespace {

using namespace dacfg;

struct OpenedPlatform {
  std::unique_ptr<Platform> platform;  // nothing when it could not be opened
  int status = 0;                      // the exit status then
};

// A door that cannot start for this caller: the log and standard error say
// why.
int Refused(EntryLog* log, const DropFile* caller, const std::string& why) {
  if (log != nullptr) log->Write(true, EntryLine(caller, "refused: " + why));
  std::fprintf(stderr, "dacfg: %s\n", why.c_str());
  return 1;
}

// The terminal, or the door on the caller's connection, as the options ask;
// a refusal or a failure is reported on standard error.
OpenedPlatform OpenPlatform(const RunOptions& options, const std::optional<DropFile>& drop,
                            const std::optional<std::string>& password_hash, EntryLog* log) {
  try {
    if (!options.door) return {Terminal::Open(options.charset), 0};
    DoorEntry entry;
    try {
      entry = DecideDoorEntry(options, drop);
      entry.password_hash = password_hash;
    } catch (const PlatformError& e) {
      return {nullptr, Refused(log, drop ? &*drop : nullptr, e.what())};
    }
    OpenedDoor opened = OpenDoor(entry, *log);
    if (!opened.door) {
      std::fprintf(stderr, "dacfg: %s\n", opened.refusal.c_str());
      return {nullptr, opened.status};
    }
    return {std::move(opened.door), 0};
  } catch (const TerminationRequested& t) {
    return {nullptr, t.status};  // a signal, or a door's caller gone, before the first screen
  } catch (const PlatformError& e) {
    std::fprintf(stderr, "dacfg: %s\n", e.what());
    return {nullptr, 1};
  }
}

// Closes every file on the way out of an ending that is not the program's
// own fatal error; a failure to close has nowhere left to be reported.
void CloseAllFilesQuietly(RecordFiles& files) {
  try {
    files.CloseAllFiles();
  } catch (const FatalErrorException&) {
  }
}

// A door's fatal error goes to its standard error too (the BBS's log), and
// its code stays the status when the caller hangs up at the report.
int ReportDoorFatalError(Console& console, RecordFiles& files, const FatalErrorException& e) {
  std::fprintf(stderr, "dacfg: %s\n", Printable(FatalReportLine(e)).c_str());
  try {
    return ReportFatalError(console, files, e);
  } catch (const TerminationRequested& t) {
    if (t.status != 129) throw;
    CloseAllFilesQuietly(files);
    return static_cast<int>(e.code);
  }
}

// The screens on the platform until the SysOp leaves or the program ends;
// gives the exit status.
int RunOnPlatform(Platform& platform, bool door) {
  LookOnlyFileSystem fs;
  EditorLock editor(fs);  // let go after the files, as the program ends
  RecordFiles files(fs);
  Console console(platform, platform, platform);
  // dacfg-tool refuses to write while the files are held: "DA.CFG" from its
  // opening at start-up, "Node.cfg" from the start if it exists, else from
  // its creation on the Node Setup screen. While another program holds a
  // lock, the notice says so and the program waits.
  LockNotice notice(console);
  files.SetLockWait(notice);
  files.HoldSharedLocks();
  // The first change of each file in a run keeps its old bytes in NAME.bak.
  files.KeepBackups();
  Program program{console, files, {}};
  const auto restore = [&] {
    const ConsoleState& s = console.state();
    platform.Restore(s.row, s.column > kColumns ? kColumns : s.column);
  };
  int status = 0;
  try {
    try {
      // One editor per directory: a second dacfg waits here, before it reads
      // a record, until the first has saved and gone. A run that may not
      // write the lock file may not change the files either: it only looks.
      if (editor.Take(notice) == EditorRole::kViewer) fs.RefuseChanges(editor.refusal());
      files.HoldExistingFile(kNodeFileName);
      RunProgram(program);
    } catch (const FatalErrorException& e) {
      status = door ? ReportDoorFatalError(console, files, e) : ReportFatalError(console, files, e);
    }
  } catch (const TerminationRequested& t) {
    // A signal or a lost terminal: every write so far is complete, since each
    // record goes to the file in one call; close the files and leave.
    CloseAllFilesQuietly(files);
    status = t.status;
  } catch (const std::exception& e) {
    // Not a failure the program knows (out of memory, say): the terminal is
    // still handed back before the report.
    CloseAllFilesQuietly(files);
    restore();
    std::fprintf(stderr, "dacfg: %s\n", e.what());
    return 99;
  }
  restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version, or a usage error: answered before the terminal is
  // opened, touching no file.
  RunOptions options;
  if (const std::optional<int> status = HandleCommandLine(argc, argv, &options)) return *status;
  // Every caller who comes to the door, let in or not, is logged.
  const std::unique_ptr<EntryLog> log = options.door ? OpenEntryLog(options) : nullptr;
  // The drop file is named as the BBS sees it, from where it started dacfg.
  std::optional<DropFile> drop;
  std::optional<std::string> password_hash;
  try {
    drop = ReadNamedDropFile(options);
    password_hash = ReadNamedPasswordFile(options);
  } catch (const PlatformError& e) {
    return Refused(log.get(), drop ? &*drop : nullptr, e.what());
  }
  if (!options.directory.empty()) {
    PosixFileSystem fs;
    if (const std::optional<std::string> problem = EnterDirectory(fs, options.directory)) {
      std::fprintf(stderr, "dacfg: %s\n", Printable(*problem).c_str());
      return 1;
    }
  }
  const OpenedPlatform opened = OpenPlatform(options, drop, password_hash, log.get());
  if (!opened.platform) return opened.status;
  return RunOnPlatform(*opened.platform, options.door);
}
