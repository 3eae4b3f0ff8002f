// SPDX-License-Identifier: MIT
#include "door/drop_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/platform_error.hpp"
#include "support/drop_files.hpp"
#include "support/file_test_support.hpp"
#include "support/scratch_files.hpp"

namespace dacfg {
namespace {

using test::Door32Sys;
using test::DoorSys;
using test::JoinLines;

// The message of the PlatformError that parsing bytes gives; "" when none.
std::string ParseError(const std::string& bytes) {
  // Only PlatformError is caught, so an exception of another type escapes and fails the calling
  // test.
  try {
    // The path is just the name that messages begin with; the bytes come from the argument and no
    // such file is opened.
    ParseDropFile(bytes, "/bbs/node1/DROP");
  } catch (const PlatformError& e) {
    return e.what();
  }
  // Tests that expect a file to be accepted compare with this empty string.
  return "";
}

TEST(DropFile, Door32SysGivesTheCallerTheLineAndTheSocket) {
  // Both line ends must give the same fields; SCOPED_TRACE names the one that failed.
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    const DropFile d = ParseDropFile(JoinLines(Door32Sys(), end), "door32.sys");
    EXPECT_EQ(d.form, DropFileForm::kDoor32Sys);
    EXPECT_EQ(d.comm_type, 2);
    EXPECT_EQ(d.handle, 5);
    EXPECT_EQ(d.baud, 38400);
    EXPECT_EQ(d.record, 12);
    EXPECT_EQ(d.node, 1);
    EXPECT_EQ(d.real_name, "Mira Osgun");
    EXPECT_EQ(d.alias, "Lamplighter");
    EXPECT_EQ(d.security_level, 100);
    EXPECT_TRUE(d.ansi);
    // DOOR32.SYS has no line for the SysOp's name, so the field stays empty.
    EXPECT_EQ(d.sysop_name, "");
  }
  // Emulation 0 is an ASCII caller; the last line needs no line end.
  std::vector<std::string> ascii = Door32Sys();
  ascii[9] = "0";
  std::string bytes = JoinLines(ascii, "\r\n");
  // Cuts the final CR LF. The eleventh line must still count, or the file would be refused as
  // having 10 lines.
  bytes.resize(bytes.size() - 2);
  EXPECT_FALSE(ParseDropFile(bytes, "door32.sys").ansi);
}

TEST(DropFile, DoorSysInBothLengthsTellsItsFormByItsFirstLine) {
  const DropFile full = ParseDropFile(JoinLines(DoorSys(52), "\r\n"), "DOOR.SYS");
  EXPECT_EQ(full.form, DropFileForm::kDoorSys);
  EXPECT_EQ(full.baud, 2400);
  EXPECT_EQ(full.node, 1);
  EXPECT_EQ(full.record, 12);
  EXPECT_EQ(full.real_name, "Mira Osgun");
  EXPECT_EQ(full.security_level, 110);
  EXPECT_TRUE(full.ansi);
  EXPECT_EQ(full.sysop_name, "Tam Reyes");
  EXPECT_EQ(full.alias, "Lamplighter");
  // The 31-line form names no SysOp and no alias.
  std::vector<std::string> short_form = DoorSys(31);
  short_form[19] = "NG";
  const DropFile old = ParseDropFile(JoinLines(short_form, "\n"), "DOOR.SYS");
  EXPECT_EQ(old.form, DropFileForm::kDoorSys);
  EXPECT_EQ(old.record, 12);
  EXPECT_EQ(old.sysop_name, "");
  EXPECT_EQ(old.alias, "");
  EXPECT_FALSE(old.ansi) << "NG: no graphics";
}

// DOOR32.SYS needs 11 lines or more. DOOR.SYS needs exactly 31, or 52 or more, so the counts 30,
// 32 and 51 are tried right beside the limits and 40 in the gap between them.
TEST(DropFile, TheLineCountIsOneOfTheForms) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::string message;  // "" for a file taken
  } cases[] = {
      {"DOOR32.SYS of 11", Door32Sys(), ""},
      {"DOOR32.SYS with a line added",
       [] {
         std::vector<std::string> l = Door32Sys();
         // Lines after the last known one are accepted, so a longer file still parses.
         l.push_back("extra");
         return l;
       }(),
       ""},
      {"DOOR32.SYS of 10",
       [] {
         std::vector<std::string> l = Door32Sys();
         l.resize(10);
         return l;
       }(),
       "/bbs/node1/DROP: 10 lines; a DOOR32.SYS has at least 11"},
      {"DOOR.SYS of 31", DoorSys(31), ""},
      {"DOOR.SYS of 52", DoorSys(52), ""},
      {"DOOR.SYS with a line added",
       [] {
         std::vector<std::string> l = DoorSys(52);
         l.push_back("extra");
         return l;
       }(),
       ""},
      {"DOOR.SYS of 30", DoorSys(30),
       "/bbs/node1/DROP: 30 lines; a DOOR.SYS has 31 or at least 52"},
      {"DOOR.SYS of 32", DoorSys(32),
       "/bbs/node1/DROP: 32 lines; a DOOR.SYS has 31 or at least 52"},
      {"DOOR.SYS of 40", DoorSys(40),
       "/bbs/node1/DROP: 40 lines; a DOOR.SYS has 31 or at least 52"},
      {"DOOR.SYS of 51", DoorSys(51),
       "/bbs/node1/DROP: 51 lines; a DOOR.SYS has 31 or at least 52"},
      {"DOOR.SYS of 1", DoorSys(1), "/bbs/node1/DROP: 1 line; a DOOR.SYS has 31 or at least 52"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseError(JoinLines(c.lines, "\r\n")), c.message) << c.what;
  }
}

TEST(DropFile, ARecordLineOrNodeWithoutANumberGivesNone) {
  // Nothing, a word, a negative number, and a number with a letter after it: none of them counts
  // as a number here.
  for (const char* record : {"", "SYSOP", "-1", " 1x"}) {
    std::vector<std::string> door32 = Door32Sys();
    door32[4] = record;
    door32[10] = record;
    const DropFile d = ParseDropFile(JoinLines(door32, "\r\n"), "door32.sys");
    EXPECT_EQ(d.record, std::nullopt) << record;
    EXPECT_EQ(d.node, std::nullopt) << record;
    std::vector<std::string> doorsys = DoorSys(52);
    doorsys[25] = record;
    EXPECT_EQ(ParseDropFile(JoinLines(doorsys, "\n"), "DOOR.SYS").record, std::nullopt) << record;
  }
  std::vector<std::string> padded = Door32Sys();
  // Blanks around a number are ignored, so this reads as 1.
  padded[4] = " 1 ";
  EXPECT_EQ(ParseDropFile(JoinLines(padded, "\n"), "door32.sys").record, 1);
}

TEST(DropFile, AFileOfNeitherFormNamesTheFileAndTheLine) {
  std::vector<std::string> bad_level = DoorSys(52);
  bad_level[14] = "high";
  std::vector<std::string> bad_port = Door32Sys();
  // A comm type outside 0 to 2 makes the first line match neither form, so the message is about
  // the form and not about a bad number.
  bad_port[0] = "3";
  std::vector<std::string> bad_handle = Door32Sys();
  bad_handle[1] = "-1";
  std::vector<std::string> bad_emulation = Door32Sys();
  bad_emulation[9] = "ANSI";
  std::vector<std::string> big_baud = DoorSys(31);
  std::vector<std::string> nine_lines = Door32Sys();
  nine_lines.resize(9);
  // All digits and below the 32-bit limit of 2147483647, yet refused as no number: the accepted
  // range is narrower than an int.
  big_baud[1] = "1234567890";
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"", "/bbs/node1/DROP:1: the file is empty"},
      {"hello\r\n",
       "/bbs/node1/DROP:1: neither DOOR32.SYS (a comm type 0, 1 or 2 on line 1) nor "
       "DOOR.SYS (a port such as COM1: on line 1)"},
      {JoinLines(bad_port, "\r\n"),
       "/bbs/node1/DROP:1: neither DOOR32.SYS (a comm type 0, 1 or "
       "2 on line 1) nor DOOR.SYS (a port such as COM1: on line 1)"},
      {JoinLines(nine_lines, "\n"), "/bbs/node1/DROP: 9 lines; a DOOR32.SYS has at least 11"},
      {JoinLines(bad_level, "\r\n"), "/bbs/node1/DROP:15: the security level is not a number"},
      {JoinLines(bad_handle, "\r\n"),
       "/bbs/node1/DROP:2: the comm or socket handle is not a number"},
      {JoinLines(bad_emulation, "\n"), "/bbs/node1/DROP:10: the emulation is not a number"},
      {JoinLines(big_baud, "\n"), "/bbs/node1/DROP:2: the baud rate is not a number"},
  };
  for (const auto& c : cases) {
    // Only the first 40 bytes are shown on failure, enough to tell the cases apart.
    EXPECT_EQ(ParseError(c.bytes), c.message) << c.bytes.substr(0, 40);
  }
}

TEST(DropFile, ThePasswordLineIsNeverInAMessageOrTheResult) {
  // A DOOR.SYS shifted by one line: the password would be where the level
  // is looked for, and the message still quotes nothing.
  std::vector<std::string> lines = DoorSys(52);
  lines.insert(lines.begin() + 13, "X");
  lines[14] = "hunter2secret";
  const std::string message = ParseError(JoinLines(lines, "\r\n"));
  EXPECT_EQ(message, "/bbs/node1/DROP:15: the security level is not a number");
  // In a good file the password line is stepped over.
  std::vector<std::string> good = DoorSys(52);
  good[13] = "hunter2secret";
  const DropFile d = ParseDropFile(JoinLines(good, "\r\n"), "DOOR.SYS");
  // The text fields of the result; a password read into the wrong one would turn up here.
  for (const std::string* kept : {&d.real_name, &d.alias, &d.sysop_name}) {
    EXPECT_EQ(kept->find("hunter2"), std::string::npos);
  }
}

TEST(DropFile, AFileThatCannotBeReadIsNamedWithWhy) {
  // The steps below reuse one path in this directory, so their order matters: it is missing at
  // first, then a FIFO, then too large a file, and at last a good one.
  test::TempDirectory dir;
  const std::string file = dir.File("DOOR.SYS");
  // Gives the message of the PlatformError, or an empty string when the file was read.
  const auto read_error = [](FileSystem& fs, const std::string& path) -> std::string {
    try {
      ReadDropFile(fs, path);
    } catch (const PlatformError& e) {
      return e.what();
    }
    return "";
  };
  PosixFileSystem fs;
  EXPECT_EQ(read_error(fs, file), file + ": No such file or directory");
  EXPECT_EQ(read_error(fs, dir.path()), dir.path() + ": is a directory");
  // A plain blocking open of a FIFO for reading waits until a writer comes. Nobody writes to this
  // one, so such an open would hang the test.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(read_error(fs, file), file + ": not a regular file") << "and no wait for a writer";
  // The FIFO has to go first, or the write below would open it instead of making a regular file.
  std::filesystem::remove(file);
  // One byte over the limit: 16384 + 1 = 16385, the size the message gives.
  test::WriteFile(file, std::string(kDropFileLimit + 1, 'x'));
  EXPECT_EQ(read_error(fs, file),
            file + ": too large for a drop file (16385 bytes; at most 16384)");
  // From here on the path holds a good file, so the failures after the next check come from the
  // errors set in the test file systems.
  test::WriteFile(file, JoinLines(DoorSys(52), "\r\n"));
  EXPECT_EQ(ReadDropFile(fs, file).real_name, "Mira Osgun");
  test::FailingFileSystem refusing;
  refusing.open_errors[O_RDONLY] = EACCES;
  EXPECT_EQ(read_error(refusing, file), file + ": Permission denied");
  test::FailingFileSystem failing;
  // Here the error comes from reading, not from opening, and the message must name the file all
  // the same.
  failing.read_error = EIO;
  EXPECT_EQ(read_error(failing, file), file + ": Input/output error");
  // A name with control bytes is shown safely.
  EXPECT_EQ(read_error(fs, dir.File("a\x1b[2Jb")),
            dir.File("a\\x1B[2Jb") + ": No such file or directory");
}

}  // namespace
}  // namespace dacfg
