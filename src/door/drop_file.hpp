// SPDX-License-Identifier: MIT
// The drop file a BBS writes for its door: who is calling, on what line.
//
// Two forms, told apart by their first line, with CR LF or LF line ends:
//   DOOR32.SYS  11 lines or more (a BBS may add its own); line 1 the comm
//               type (0 local, 1 serial, 2 telnet), 2 the comm or socket
//               handle, 3 the baud rate, 5 the caller's user record number,
//               6 the real name, 7 the alias, 8 the security level, 10 the
//               emulation (0 ASCII, 1 ANSI, ...), 11 the node
//   DOOR.SYS    the older 31 lines, or 52 or more; line 1 the port
//               ("COM1:"), 2 the baud rate, 4 the node, 10 the caller's
//               name, 15 the security level, 20 GR or NG (graphics or none),
//               26 the user record number, 35 the SysOp's name and 36 the
//               alias in the long form
// Any other count of lines is no drop file: a 40-line DOOR.SYS would give
// lines 35 and 36 that mean something else.
// Only those lines are read into what the program keeps. DOOR.SYS line 14
// holds the caller's password: it is stepped over, never copied, and the
// bytes read from the file are wiped once they are parsed. No message ever
// quotes a line of the file, only its number.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace dacfg {

// A larger file is no drop file (a DOOR.SYS is under 2 KiB).
inline constexpr std::size_t kDropFileLimit = 16 * 1024;

enum class DropFileForm { kDoor32Sys, kDoorSys };

struct DropFile {
  DropFileForm form = DropFileForm::kDoor32Sys;
  // DOOR32.SYS's comm type and handle: 2 with a socket the BBS leaves open
  // for the door. DOOR.SYS: 0.
  int comm_type = 0;
  long handle = 0;
  // Bits per second; 0 when the file gives none (a local or telnet caller).
  long baud = 0;
  // The caller's user record number on the BBS; nothing when the line
  // holds no number. The node is nothing likewise.
  std::optional<long> record;
  std::optional<long> node;
  std::string real_name;
  std::string alias;  // empty in the 31-line DOOR.SYS
  long security_level = 0;
  // The caller's terminal takes ANSI (DOOR32.SYS emulation other than 0,
  // DOOR.SYS not NG).
  bool ansi = true;
  // DOOR.SYS line 35; empty in DOOR32.SYS and the 31-line DOOR.SYS.
  std::string sysop_name;
};

// The drop file of its bytes; path names it in messages. PlatformError
// ("PATH:LINE: what is wrong", or "PATH: N lines; ..." for a count of lines
// neither form has) for a file of neither form.
DropFile ParseDropFile(std::string_view bytes, const std::string& path);

// Reads and parses the drop file at path through fs. PlatformError naming
// the file (and the line) when it is missing, unreadable, a directory, not
// a regular file, larger than kDropFileLimit, or of neither form.
DropFile ReadDropFile(FileSystem& fs, const std::string& path);

}  // namespace dacfg
