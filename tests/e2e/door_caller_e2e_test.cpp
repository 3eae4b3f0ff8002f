// SPDX-License-Identifier: MIT
// Who may use the door: the caller a drop file names is let in when the name
// is the SysOp's (DA.CFG or DOOR.SYS line 35) or the level reaches
// --sysop-level; anyone else reads a notice and the door ends with status 70
// with nothing written. A drop file that cannot be read, or an ASCII caller,
// ends it with status 1, nothing written either.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/run_program.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"
#include "support/drop_files.hpp"

namespace dacfg::e2e {
namespace {

std::string SiteRecord(const std::string& first, const std::string& last) {
  return test::SiteRecordBytes("Lantern Street", first, last, "NO");
}

const std::string kTamReyes = SiteRecord("Tam", "Reyes");

// A DOOR32.SYS of a local caller (comm type 0: standard input and output).
std::string Door32(const std::string& real_name, const std::string& alias, const char* level,
                   const char* emulation = "1") {
  std::vector<std::string> lines = test::Door32Sys();
  lines[0] = "0";
  lines[1] = "0";
  lines[5] = real_name;
  lines[6] = alias;
  lines[7] = level;
  lines[9] = emulation;
  return test::JoinLines(lines, "\r\n");
}

std::string DoorSys(int length, const std::string& caller, const std::string& sysop) {
  std::vector<std::string> lines = test::DoorSys(length);
  lines[9] = caller;
  if (length >= 35) lines[34] = sysop;
  return test::JoinLines(lines, "\n");
}

struct CallerCase {
  const char* what;
  std::optional<std::string> site;  // DA.CFG, if there is one
  FileBytes drop;
  std::vector<std::string> args;  // after --drop-file
  bool admitted;
  const char* notice;  // what a refused caller reads
};

const char* const kNotTheSysop = "open to the SysOp alone.";
const char* const kNobodyNamed = "Site Info screen";

const CallerCase kCallers[] = {
    {"real name", kTamReyes, {"DOOR32.SYS", Door32("Tam Reyes", "", "10")}, {}, true, ""},
    {"alias, case and blanks",
     kTamReyes,
     {"DOOR32.SYS", Door32("Mira Osgun", "  tam   REYES ", "10")},
     {},
     true,
     ""},
    {"another caller",
     kTamReyes,
     {"DOOR32.SYS", Door32("Mira Osgun", "Lamplighter", "100")},
     {},
     false,
     kNotTheSysop},
    {"trusted, with a drop file",
     kTamReyes,
     {"DOOR32.SYS", Door32("Mira Osgun", "Lamplighter", "10")},
     {"--trusted-caller"},
     true,
     ""},
    {"level reached",
     kTamReyes,
     {"DOOR32.SYS", Door32("Mira Osgun", "", "100")},
     {"--sysop-level=100"},
     true,
     ""},
    {"level below",
     kTamReyes,
     {"DOOR32.SYS", Door32("Mira Osgun", "", "99")},
     {"--sysop-level", "100"},
     false,
     kNotTheSysop},
    {"DOOR.SYS line 35, no DA.CFG",
     std::nullopt,
     {"DOOR.SYS", DoorSys(52, "TAM REYES", "Tam Reyes")},
     {},
     true,
     ""},
    {"DOOR.SYS line 35 names another",
     std::nullopt,
     {"DOOR.SYS", DoorSys(52, "Mira Osgun", "Tam Reyes")},
     {},
     false,
     kNotTheSysop},
    {"nobody named, no DA.CFG",
     std::nullopt,
     {"DOOR.SYS", DoorSys(31, "Tam Reyes", "")},
     {},
     false,
     kNobodyNamed},
    {"nobody named, DA.CFG without names",
     SiteRecord("", ""),
     {"DOOR32.SYS", Door32("Tam Reyes", "Tam Reyes", "255")},
     {},
     false,
     kNobodyNamed},
};

TEST(DoorCaller, OnlyTheSysopGetsInAndARefusalWritesNothing) {
  for (const CallerCase& c : kCallers) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    std::vector<FileBytes> files = {c.drop};
    if (c.site) files.push_back({"DA.CFG", *c.site});
    std::vector<std::string> args = {"--drop-file=" + c.drop.name};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(door.Start({.args = args, .trusted_caller = false}, files));
    const std::vector<std::string> before = FilesIn(door.dir().path());
    if (c.admitted) {
      ASSERT_TRUE(WaitForMainScreen(door));
      ASSERT_TRUE(ChooseExit(door));
      EXPECT_EQ(door.WaitForExit(), 0);
      continue;
    }
    ASSERT_TRUE(door.WaitUntil([&] { return door.RawOutput().find(c.notice) != std::string::npos; },
                               c.notice));
    door.Send(" ");  // read: the door ends at once
    EXPECT_EQ(door.WaitForExit(), 70);
    EXPECT_NE(door.ErrorOutput().find("(Permission denied)"), std::string::npos)
        << door.ErrorOutput();
    EXPECT_EQ(door.RawOutput().find('\x1b'), std::string::npos) << "plain text only";
    EXPECT_EQ(FilesIn(door.dir().path()), before) << "no DA.CFG created, no backup";
    if (c.site) {
      EXPECT_EQ(ReadFile(door.File("DA.CFG")), *c.site);
    }
  }
}

TEST(DoorCaller, ARefusedCallerWhoReadsNothingIsGoneWithinSeconds) {
  StartedDoor door;
  ASSERT_TRUE(door.Start({.args = {"--drop-file=door32.sys"}, .trusted_caller = false},
                         {{"DA.CFG", kTamReyes}, {"door32.sys", Door32("Mira Osgun", "", "10")}}));
  EXPECT_EQ(door.WaitForExit(milliseconds(8000)), 70);
  EXPECT_EQ(ReadFile(door.File("DA.CFG")), kTamReyes);
}

TEST(DoorCaller, ADropFileThatCannotBeReadEndsWithStatus1NamingIt) {
  std::vector<std::string> level = test::DoorSys(52);
  level[14] = "high";
  std::vector<std::string> no_socket = test::Door32Sys();
  no_socket[1] = "77";  // comm type 2, and nothing open there
  const struct {
    const char* what;
    std::vector<FileBytes> files;
    const char* drop_file;
    std::string message;
  } cases[] = {
      {"missing", {}, "DOOR.SYS", "dacfg: DOOR.SYS: No such file or directory\n"},
      {"a directory", {}, ".", "dacfg: .: is a directory\n"},
      {"too large",
       {{"DOOR.SYS", std::string(20000, 'x')}},
       "DOOR.SYS",
       "dacfg: DOOR.SYS: too large for a drop file (20000 bytes; at most 16384)\n"},
      {"neither form",
       {{"DOOR.SYS", "hello\r\n"}},
       "DOOR.SYS",
       "dacfg: DOOR.SYS:1: neither DOOR32.SYS (a comm type 0, 1 or 2 on line 1) nor DOOR.SYS (a "
       "port such as COM1: on line 1)\n"},
      {"a bad level",
       {{"DOOR.SYS", test::JoinLines(level, "\r\n")}},
       "DOOR.SYS",
       "dacfg: DOOR.SYS:15: the security level is not a number\n"},
      {"a telnet caller's handle that is no socket",
       {{"DOOR32.SYS", test::JoinLines(no_socket, "\r\n")}},
       "DOOR32.SYS",
       "dacfg: DOOR32.SYS:2: the handle 77 of a telnet caller (comm type 2) is not an open "
       "socket\n"},
      {"cut short",
       {{"DOOR32.SYS", "2\r\n5\r\n38400\r\n"}},
       "DOOR32.SYS",
       "dacfg: DOOR32.SYS:4: the file ends; DOOR32.SYS has 11 lines\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    ASSERT_TRUE(
        door.Start({.args = {"--drop-file", c.drop_file}, .trusted_caller = false}, c.files));
    const std::vector<std::string> before = FilesIn(door.dir().path());
    EXPECT_EQ(door.WaitForExit(), 1);
    EXPECT_EQ(door.ErrorOutput(), c.message);
    EXPECT_EQ(door.RawOutput(), "") << "nothing sent to the caller";
    EXPECT_EQ(FilesIn(door.dir().path()), before);
  }
}

TEST(DoorCaller, AnAsciiCallerGetsOneLineAndNothingIsWritten) {
  for (const FileBytes& drop : {FileBytes{"DOOR32.SYS", Door32("Tam Reyes", "", "10", "0")},
                                FileBytes{"DOOR.SYS", [] {
                                            std::vector<std::string> lines = test::DoorSys(52);
                                            lines[9] = "Tam Reyes";
                                            lines[19] = "NG";
                                            return test::JoinLines(lines, "\r\n");
                                          }()}}) {
    SCOPED_TRACE(drop.name);
    StartedDoor door;
    ASSERT_TRUE(door.Start({.args = {"--drop-file=" + drop.name}, .trusted_caller = false},
                           {drop, {"DA.CFG", kTamReyes}}));
    ASSERT_TRUE(door.WaitUntil(
        [&] { return door.RawOutput().find("needs an ANSI terminal") != std::string::npos; },
        "the line for an ASCII caller"));
    door.Send("\r");
    EXPECT_EQ(door.WaitForExit(), 1);
    EXPECT_EQ(door.RawOutput().find('\x1b'), std::string::npos);
    EXPECT_EQ(FilesIn(door.dir().path()), (std::vector<std::string>{"DA.CFG", drop.name}));
    EXPECT_EQ(ReadFile(door.File("DA.CFG")), kTamReyes);
  }
}

}  // namespace
}  // namespace dacfg::e2e
