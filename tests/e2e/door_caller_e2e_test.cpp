// SPDX-License-Identifier: MIT
// Who may use the door: the caller a drop file names is let in when the
// user record number is the SysOp's, the level reaches --sysop-level, or,
// with --sysop-name, the real name is the SysOp's (DA.CFG or DOOR.SYS line
// 35); never by the alias. Anyone else reads a notice and the door ends with
// status 70 with nothing written. A drop file that cannot be read, or an
// ASCII caller, ends it with status 1, nothing written either. Each comes
// to the log.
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

// Serves both as the DA.CFG put in place and as the bytes expected there afterwards.
const std::string kAda = SiteRecord("Ada", "Lovelace");

// A DOOR32.SYS of a local caller (comm type 0: standard input and output).
std::string Door32(const char* record, const std::string& real_name, const std::string& alias,
                   const char* level, const char* emulation = "1") {
  std::vector<std::string> lines = test::Door32Sys();
  lines[0] = "0";
  lines[1] = "0";
  lines[4] = record;
  lines[5] = real_name;
  lines[6] = alias;
  lines[7] = level;
  lines[9] = emulation;
  return test::JoinLines(lines, "\r\n");
}

std::string DoorSys(int length, const char* record, const std::string& caller,
                    const std::string& sysop, const std::string& alias = "Lamplighter") {
  std::vector<std::string> lines = test::DoorSys(length);
  lines[9] = caller;
  lines[25] = record;
  if (length >= 36) {
    lines[34] = sysop;
    lines[35] = alias;
  }
  // Bare LF here, CR LF in Door32, so the door has to read both line ends.
  return test::JoinLines(lines, "\n");
}

struct CallerCase {
  const char* what;
  std::optional<std::string> site;  // DA.CFG, if there is one
  // Its name is also the value given to --drop-file, so the file written and the file asked for
  // cannot differ.
  FileBytes drop;
  std::vector<std::string> args;  // after --drop-file
  bool admitted;
  // A piece of the text, searched for in the raw output; empty and unused when admitted.
  const char* notice;  // what a refused caller reads
};

// For a caller whose record number is known but who meets no condition. The other notice is for a
// file with an empty record number when no option offers another way in.
const char* const kNotTheSysop = "open to the SysOp alone.";
const char* const kNoWayIn = "gives no user record number";

// Rows come in pairs around each rule. With --sysop-level=100 level 100 gets in and 99 does not,
// so the bound is inclusive; --sysop-record=7 admits record 7 and shuts out record 1, so it
// replaces the default instead of adding to it. Options appear both as --name=value and as two
// arguments. The table is filled at start-up in order of definition, so kAda must stay above it.
const CallerCase kCallers[] = {
    {"record 1", kAda, {"DOOR32.SYS", Door32("1", "Anyone", "", "10")}, {}, true, ""},
    // The attacker's files: an alias that is the SysOp's name.
    {"alias is the SysOp's name",
     kAda,
     {"DOOR32.SYS", Door32("7", "Mallory Evil", "Ada Lovelace", "10")},
     {},
     false,
     kNotTheSysop},
    {"alias, case and blanks, --sysop-name",
     kAda,
     {"DOOR32.SYS", Door32("7", "Mallory Evil", "ADA   lovelace ", "10")},
     {"--sysop-name"},
     false,
     kNotTheSysop},
    {"DOOR.SYS alias is line 35",
     std::nullopt,
     {"DOOR.SYS", DoorSys(52, "7", "Mallory Evil", "Ada Lovelace", "Ada Lovelace")},
     {"--sysop-name"},
     false,
     kNotTheSysop},
    {"real name without --sysop-name",
     kAda,
     {"DOOR32.SYS", Door32("7", "Ada Lovelace", "", "10")},
     {},
     false,
     kNotTheSysop},
    {"real name, --sysop-name",
     kAda,
     {"DOOR32.SYS", Door32("7", " ada  LOVELACE", "", "10")},
     {"--sysop-name"},
     true,
     ""},
    {"DOOR.SYS line 35, --sysop-name, no DA.CFG",
     std::nullopt,
     {"DOOR.SYS", DoorSys(52, "7", "TAM REYES", "Tam Reyes")},
     {"--sysop-name"},
     true,
     ""},
    {"--sysop-record",
     kAda,
     {"DOOR.SYS", DoorSys(31, "7", "Mallory Evil", "")},
     {"--sysop-record=7"},
     true,
     ""},
    {"record 1 with --sysop-record=7",
     kAda,
     {"DOOR32.SYS", Door32("1", "Mallory Evil", "", "10")},
     {"--sysop-record", "7"},
     false,
     kNotTheSysop},
    {"trusted, with a drop file",
     kAda,
     {"DOOR32.SYS", Door32("7", "Mallory Evil", "Lamplighter", "10")},
     {"--trusted-caller"},
     true,
     ""},
    {"level reached",
     kAda,
     {"DOOR32.SYS", Door32("7", "Mallory Evil", "", "100")},
     {"--sysop-level=100"},
     true,
     ""},
    {"level below",
     kAda,
     {"DOOR32.SYS", Door32("7", "Mallory Evil", "", "99")},
     {"--sysop-level", "100"},
     false,
     kNotTheSysop},
    {"no record number",
     kAda,
     {"DOOR32.SYS", Door32("", "Ada Lovelace", "Ada Lovelace", "255")},
     {},
     false,
     kNoWayIn},
    {"no record number, level",
     kAda,
     {"DOOR32.SYS", Door32("", "Mallory Evil", "", "255")},
     {"--sysop-level=255"},
     true,
     ""},
};

TEST(DoorCaller, OnlyTheSysopGetsInAndARefusalWritesNothing) {
  for (const CallerCase& c : kCallers) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    std::vector<FileBytes> files = {c.drop};
    // Without a site record the door has only the drop file to learn the SysOp's name from.
    if (c.site) files.push_back({"DA.CFG", *c.site});
    // The checks on ErrorOutput below need the log there, hence --no-syslog in each case.
    std::vector<std::string> args = {"--drop-file=" + c.drop.name, "--no-syslog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(door.Start({.args = args, .trusted_caller = false}, files));
    // Already holds the drop file, and DA.CFG if the case has one, so the later comparison looks
    // for anything beyond these.
    const std::vector<std::string> before = FilesIn(door.dir().path());
    // An admitted caller must reach the main screen and leave normally with status 0; the refusal
    // checks below do not apply.
    if (c.admitted) {
      ASSERT_TRUE(WaitForMainScreen(door));
      ASSERT_TRUE(ChooseExit(door));
      EXPECT_EQ(door.WaitForExit(), 0);
      EXPECT_NE(door.ErrorOutput().find(": let in: "), std::string::npos) << door.ErrorOutput();
      continue;
    }
    // The key is sent only after the notice has arrived, so it answers the notice and is not typed
    // ahead.
    ASSERT_TRUE(door.WaitUntil([&] { return door.RawOutput().find(c.notice) != std::string::npos; },
                               c.notice));
    door.Send(" ");  // read: the door ends at once
    EXPECT_EQ(door.WaitForExit(), 70);
    EXPECT_NE(door.ErrorOutput().find("(Permission denied)"), std::string::npos)
        << door.ErrorOutput();
    EXPECT_NE(door.ErrorOutput().find(": refused: "), std::string::npos) << door.ErrorOutput();
    // Even the question for the terminal's size starts with an escape byte, so this also shows
    // that a refused caller is never asked it.
    EXPECT_EQ(door.RawOutput().find('\x1b'), std::string::npos) << "plain text only";
    EXPECT_EQ(FilesIn(door.dir().path()), before) << "no DA.CFG created, no backup";
    if (c.site) {
      // ReadFile gives an optional, so a deleted DA.CFG fails here just as a changed one does.
      EXPECT_EQ(ReadFile(door.File("DA.CFG")), *c.site);
    }
  }
}

// With --no-syslog the log is the door's standard error: one line for the
// caller, the names escaped.
TEST(DoorCaller, TheLogNamesTheCallerAndWhy) {
  // An escape byte in a name must come out as \x1B and a double quote as \x22, so that a name can
  // neither act on the terminal showing the log nor appear to end its own quoted field.
  const struct {
    const char* what;
    std::string drop;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"refused",
       Door32("7", "Mallory\x1b[2J Evil", "Ada \"Lovelace\"", "10"),
       {},
       "dacfg: door entry: node 1, record 7, level 10, real name \"Mallory\\x1B[2J Evil\", alias "
       "\"Ada \\x22Lovelace\\x22\": refused: not the SysOp\n"},
      {"let in",
       Door32("1", "Ada Lovelace", "", "10"),
       {},
       "dacfg: door entry: node 1, record 1, level 10, real name \"Ada Lovelace\", alias \"\": "
       "let in: the SysOp's user record\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    std::vector<std::string> args = {"--drop-file=DOOR32.SYS", "--no-syslog"};
    ASSERT_TRUE(door.Start({.args = args, .trusted_caller = false},
                           {{"DOOR32.SYS", c.drop}, {"DA.CFG", kAda}}));
    ASSERT_TRUE(door.WaitUntil(
        [&] { return door.ErrorOutput().find("door entry") != std::string::npos; }, "the log"));
    // Compared from the first byte, so nothing may come before the line on standard error; what
    // follows it is left open.
    EXPECT_EQ(door.ErrorOutput().substr(0, c.line.size()), c.line);
    door.HangUp();
    // Any status will do, as one caller was refused and the other let in; the door only has to
    // end.
    EXPECT_TRUE(door.WaitForExit().has_value());
  }
}

TEST(DoorCaller, ARefusedCallerWhoReadsNothingIsGoneWithinSeconds) {
  StartedDoor door;
  // The lower-case name shows that the file need not be called DOOR32.SYS in capitals.
  ASSERT_TRUE(door.Start({.args = {"--drop-file=door32.sys"}, .trusted_caller = false},
                         {{"DA.CFG", kAda}, {"door32.sys", Door32("7", "Mira Osgun", "", "10")}}));
  // No key is ever sent, so the door must give up waiting by itself within 8 seconds, with the
  // same status as after a key.
  EXPECT_EQ(door.WaitForExit(milliseconds(8000)), 70);
  EXPECT_EQ(ReadFile(door.File("DA.CFG")), kAda);
}

TEST(DoorCaller, ADropFileThatCannotBeReadEndsWithStatus1NamingIt) {
  std::vector<std::string> level = test::DoorSys(52);
  level[14] = "high";
  std::vector<std::string> no_socket = test::Door32Sys();
  no_socket[1] = "77";  // comm type 2, and nothing open there
  // Messages carry a line number when one line is at fault and none when the file as a whole is:
  // 20000 bytes exceed 16384, 3 lines fall short of 11, and 40 lines are neither 31 nor at least
  // 52.
  const struct {
    const char* what;
    std::vector<FileBytes> files;
    // Kept apart from files because the first two cases put no file in place: one names a file
    // that is missing, the other the directory itself.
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
       "dacfg: DOOR32.SYS: 3 lines; a DOOR32.SYS has at least 11\n"},
      {"a DOOR.SYS of 40 lines",
       {{"DOOR.SYS", DoorSys(40, "1", "Mallory Evil", "Mallory Evil")}},
       "DOOR.SYS",
       "dacfg: DOOR.SYS: 40 lines; a DOOR.SYS has 31 or at least 52\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    ASSERT_TRUE(
        door.Start({.args = {"--drop-file", c.drop_file}, .trusted_caller = false}, c.files));
    const std::vector<std::string> before = FilesIn(door.dir().path());
    // Ends without a key being sent, unlike a refusal, which waits for its reader.
    EXPECT_EQ(door.WaitForExit(), 1);
    // The whole of standard error is compared, so the message must be the only thing written
    // there.
    EXPECT_EQ(door.ErrorOutput(), c.message);
    EXPECT_EQ(door.RawOutput(), "") << "nothing sent to the caller";
    EXPECT_EQ(FilesIn(door.dir().path()), before);
  }
}

TEST(DoorCaller, AnAsciiCallerGetsOneLineAndNothingIsWritten) {
  for (const FileBytes& drop : {FileBytes{"DOOR32.SYS", Door32("1", "Ada Lovelace", "", "10", "0")},
                                FileBytes{"DOOR.SYS", [] {
                                            std::vector<std::string> lines = test::DoorSys(52);
                                            lines[25] = "1";
                                            lines[19] = "NG";
                                            return test::JoinLines(lines, "\r\n");
                                          }()}}) {
    SCOPED_TRACE(drop.name);
    StartedDoor door;
    ASSERT_TRUE(door.Start({.args = {"--drop-file=" + drop.name}, .trusted_caller = false},
                           {drop, {"DA.CFG", kAda}}));
    ASSERT_TRUE(door.WaitUntil(
        [&] { return door.RawOutput().find("needs an ANSI terminal") != std::string::npos; },
        "the line for an ASCII caller"));
    door.Send("\r");
    // Status 1, not the 70 of a refusal: the caller may use the door but the terminal cannot show
    // it.
    EXPECT_EQ(door.WaitForExit(), 1);
    EXPECT_EQ(door.RawOutput().find('\x1b'), std::string::npos);
    EXPECT_EQ(FilesIn(door.dir().path()), (std::vector<std::string>{"DA.CFG", drop.name}));
    EXPECT_EQ(ReadFile(door.File("DA.CFG")), kAda);
  }
}

// docs/examples' drop files are what a SysOp copies to try the door: both
// let the SysOp in.
TEST(DoorCaller, TheSampleDropFilesLetTheSysopIn) {
  for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
    SCOPED_TRACE(name);
    // DACFG_SOURCE_DIR must be a string literal, since it is joined to the path by literal
    // concatenation.
    const std::optional<std::string> sample =
        ReadFile(std::string(DACFG_SOURCE_DIR "/docs/examples/") + name);
    // Stops the test before *sample is used, which would be undefined on an empty optional.
    ASSERT_TRUE(sample);
    StartedDoor door;
    // No DA.CFG is put in place and no --sysop option given, so the sample's own record number 1
    // has to be what lets the caller in.
    ASSERT_TRUE(door.Start(
        {.args = {std::string("--drop-file=") + name, "--no-syslog"}, .trusted_caller = false},
        {{name, *sample}}));
    ASSERT_TRUE(WaitForMainScreen(door));
    EXPECT_NE(door.ErrorOutput().find("node 1, record 1, level 255, real name \"Ada Lovelace\", "
                                      "alias \"Countess\": let in: the SysOp's user record"),
              std::string::npos)
        << door.ErrorOutput();
    ASSERT_TRUE(ChooseExit(door));
    EXPECT_EQ(door.WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace dacfg::e2e
