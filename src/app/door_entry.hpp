// SPDX-License-Identifier: MIT
// The door's way in: who is calling and on what connection, decided from the
// command line and the drop file before any file of the program is opened
// for its own use, so that a caller turned away leaves nothing behind: no
// DA.CFG created, no backup, no lock.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.hpp"
#include "door/caller_check.hpp"
#include "door/door.hpp"
#include "door/drop_file.hpp"
#include "door/entry_log.hpp"
#include "door/password_prompt.hpp"

namespace dacfg {

struct DoorEntry {
  DoorOptions door;
  // How the caller got in, or why not (kRefused, kNoWayIn); nothing for
  // --trusted-caller.
  std::optional<Admission> admission;
  // Who is calling, as the drop file says, for the log.
  std::optional<DropFile> caller;
  // --password-file's hash: the door password asked after the caller
  // check, as `asking` says.
  std::optional<std::string> password_hash;
  PasswordAsking asking;
  // The caller's terminal takes no cursor addressing (DOOR32.SYS emulation
  // 0, DOOR.SYS NG): the screens cannot be shown.
  bool ascii_caller = false;
};

// The drop file --drop-file names, read where dacfg was started (before
// -C); nothing without one. PlatformError, naming the file and the line,
// for one that cannot be read or is of neither form.
std::optional<DropFile> ReadNamedDropFile(const RunOptions& options);

// The hash of the password file --password-file names, read where dacfg
// was started; nothing without one. PlatformError, naming the file, for one
// that cannot be read, holds no usable hash, or that someone other than its
// owner could change.
std::optional<std::string> ReadNamedPasswordFile(const RunOptions& options);

// In the directory of the files (after -C): the caller checked against the
// SysOp's record, level and (with --sysop-name) the name DA.CFG gives, read
// without creating or locking it, and the connection the drop file gives.
// PlatformError for a DOOR32.SYS whose socket handle is not an open socket.
DoorEntry DecideDoorEntry(const RunOptions& options, const std::optional<DropFile>& drop);

// The SysOp's first and last name in DA.CFG, joined by a blank; nothing when
// there is no such file, it holds no record, or the program could not load
// it (the screens meet that failure themselves).
std::optional<std::string> SysopNamedInSiteFile();

// How long a caller who does not get in has to read why, unless a key ends
// it sooner.
inline constexpr Duration kNoticeWait = std::chrono::seconds(3);

// The door opened for the caller: started, with the size question asked, for
// one who gets in (and gives the door password, when there is one). For one
// who does not, the notice shown and gone: no door, the exit status (70
// "Permission denied" for a caller who is not the SysOp or gave no right
// password, 1 for an ASCII caller) and the line for standard error. Either
// way the outcome goes to the log.
struct OpenedDoor {
  std::unique_ptr<Platform> door;
  int status = 0;
  std::string refusal;
};
OpenedDoor OpenDoor(const DoorEntry& entry, EntryLog& log);

// The log the options ask for: syslog, or standard error with --no-syslog.
std::unique_ptr<EntryLog> OpenEntryLog(const RunOptions& options);

// The line an ASCII caller gets in place of the screens.
inline constexpr const char* kAsciiCallerNotice =
    "\r\nThis door needs an ANSI terminal (cursor addressing); yours is set to ASCII.\r\n";

}  // namespace dacfg
