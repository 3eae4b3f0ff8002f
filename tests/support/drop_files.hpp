// SPDX-License-Identifier: MIT
// Drop files as a BBS writes them for its door, line by line, for the unit
// tests of the door and the end-to-end tests of the program as a door.
//
//   std::vector<std::string> lines = test::DoorSys(52);
//   lines[14] = "20";  // line 15, the security level
//   WriteFile(path, test::JoinLines(lines, "\r\n"));
#pragma once

#include <string>
#include <vector>

namespace dacfg::test {

// The lines, each ended by `end` ("\r\n" or "\n").
inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// A DOOR32.SYS of a telnet caller on socket 5: user record 12, real name
// Mira Osgun, alias Lamplighter, security level 100, ANSI, node 1.
// lines[n - 1] is line n.
inline std::vector<std::string> Door32Sys() {
  return {"2",  "5", "38400", "Lantern BBS 1.0", "12", "Mira Osgun", "Lamplighter", "100",
          "60", "1", "1"};
}

// A DOOR.SYS of `lines` lines (up to 52): 2400 baud, node 1, the caller
// Mira Osgun (alias Lamplighter in the 52-line form), password line 14,
// security level 110, graphics GR, user record 12, the SysOp Tam Reyes
// (line 35, 52-line form).
inline std::vector<std::string> DoorSys(int lines) {
  std::vector<std::string> all = {"COM1:",
                                  "2400",
                                  "8",
                                  "1",
                                  "19200",
                                  "Y",
                                  "Y",
                                  "Y",
                                  "Y",
                                  "Mira Osgun",
                                  "Lewisville",
                                  "555 0100",
                                  "555 0101",
                                  "PASSWORD",
                                  "110",
                                  "1456",
                                  "03/14/88",
                                  "7560",
                                  "126",
                                  "GR",
                                  "23",
                                  "Y",
                                  "1,2,3",
                                  "7",
                                  "01/01/99",
                                  "12",
                                  "Z",
                                  "0",
                                  "0",
                                  "0",
                                  "999999",
                                  "10/22/88",
                                  "C:\\BBS\\MAIN",
                                  "C:\\BBS\\GEN",
                                  "Tam Reyes",
                                  "Lamplighter",
                                  "00:05",
                                  "Y",
                                  "N",
                                  "Y",
                                  "14",
                                  "1",
                                  "01/01/99",
                                  "10:30",
                                  "10:40",
                                  "32768",
                                  "0",
                                  "0",
                                  "0",
                                  "Notes",
                                  "0",
                                  "0"};
  all.resize(static_cast<std::size_t>(lines));
  return all;
}

}  // namespace dacfg::test
