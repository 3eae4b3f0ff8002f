// SPDX-License-Identifier: MIT
// The door password: with --password-file the caller let in is asked for
// it on the connection, a star per key; the right one opens the screens,
// three wrong ones end the door with status 70 and nothing written. A
// password file that others could change ends the door before anything is
// sent. dacfg-tool door-password writes the file the door reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/run_program.hpp"
#include "e2e/run_tool.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"
#include "support/drop_files.hpp"
#include "support/telnet_client.hpp"

namespace dacfg::e2e {
namespace {

// "open sesame", hashed by libxcrypt's crypt(3).
const std::string kHash =
    "$y$j9T$Hz5Bv0Ex3/7Pq1mYt8wLc.$5ESnXSLPrVUnabs7o5bizbteb7bIyK0u/lDuHQR7yE/\n";

// The tests write these bytes as DA.CFG before the door starts; where nothing may be written, the
// same constant is compared with the file afterwards.
const std::string kSite = test::SiteRecordBytes("Lantern Street", "Ada", "Lovelace", "NO");

// The SysOp's DOOR32.SYS, on standard input and output.
std::string SysopDoor32() {
  // Indexes count from 0, so these are the first, second and fifth lines of the drop file: type 0
  // (local) and handle 0 in place of a socket, and user record 1, the SysOp's. That record is what
  // lets the caller in when --trusted-caller is not given.
  std::vector<std::string> lines = test::Door32Sys();
  lines[0] = "0";
  lines[1] = "0";
  lines[4] = "1";
  return test::JoinLines(lines, "\r\n");
}

// Waits until the prompt has been sent at least count times since the door started. The count is
// cumulative: after one miss the caller must ask for 2, as 1 is already met by the first prompt
// and would return at once.
bool AwaitPrompt(StartedDoor& door, int count) {
  return door.WaitUntil(
      [&] {
        // The whole output is searched again on each check, so a prompt that arrives split over
        // two reads is counted once its last byte is in.
        const std::string& out = door.RawOutput();
        int seen = 0;
        for (std::size_t at = out.find("Door password: "); at != std::string::npos;
             at = out.find("Door password: ", at + 1)) {
          ++seen;
        }
        return seen >= count;
      },
      "the password prompt");
}

// Returns void because ASSERT_TRUE needs it. The two fixed options go in front of the caller's own
// arguments.
void StartWithPassword(StartedDoor& door, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {"--password-file=door.pw", "--no-syslog"});
  ASSERT_TRUE(door.Start({.args = args}, {{"door.pw", kHash}, {"DA.CFG", kSite}}));
  chmod(door.File("door.pw").c_str(), 0600);
}

TEST(DoorPassword, TheRightPasswordOpensTheScreensAndIsNeverEchoedOrLogged) {
  // A new door for each transport, so the output and the log searched below hold one session.
  for (const Transport transport : {Transport::kSocketPair, Transport::kTcp}) {
    StartedDoor door;
    const std::vector<std::string> args = {"--password-file=door.pw", "--no-syslog",
                                           "--drop-file=DOOR32.SYS"};
    // Without --trusted-caller the drop file has to vouch for the caller, which is why the log
    // line below names two grounds: the user record and the door password.
    ASSERT_TRUE(door.Start({.transport = transport, .args = args, .trusted_caller = false},
                           {{"door.pw", kHash}, {"DA.CFG", kSite}, {"DOOR32.SYS", SysopDoor32()}}));
    ASSERT_TRUE(AwaitPrompt(door, 1));
    // The password comes in two pieces and must be put together across reads. "open " is 5 keys
    // and "sesame" 6, so 11 stars are expected, with the line end right after them: Enter gets no
    // star.
    door.Send("open ");
    door.Send("sesame\r");
    ASSERT_TRUE(WaitForMainScreen(door));
    EXPECT_NE(door.RawOutput().find("Door password: ***********\r\n"), std::string::npos);
    EXPECT_EQ(door.RawOutput().find("sesame"), std::string::npos);
    EXPECT_NE(door.ErrorOutput().find("let in: the SysOp's user record, door password"),
              std::string::npos)
        << door.ErrorOutput();
    EXPECT_EQ(door.ErrorOutput().find("sesame"), std::string::npos);
    ASSERT_TRUE(ChooseExit(door));
    EXPECT_EQ(door.WaitForExit(), 0);
  }
}

TEST(DoorPassword, ThreeWrongPasswordsEndTheDoorWithStatus70AndNothingWritten) {
  StartedDoor door;
  StartWithPassword(door);
  // Taken once the door is running, so it lists the files the test itself put there. It compares
  // names; the content of DA.CFG is checked separately at the end.
  const std::vector<std::string> before = FilesIn(door.dir().path());
  // The number of the miss is also the number of the prompt to wait for: prompt 2 comes after miss
  // 1. Waiting first keeps keys from being typed during the pause after a miss.
  for (int miss = 1; miss <= 3; ++miss) {
    ASSERT_TRUE(AwaitPrompt(door, miss));
    door.Send("hunter" + std::to_string(miss) + "\r");
  }
  // The waits after the misses: 1, 2 and 3 seconds.
  EXPECT_EQ(door.WaitForExit(milliseconds(30000)), 70);
  EXPECT_NE(door.RawOutput().find("Wrong password. Goodbye."), std::string::npos);
  // All three wrong passwords begin with "hunter", so one search covers them.
  EXPECT_EQ(door.RawOutput().find("hunter"), std::string::npos);
  // The whole error output is compared, so an extra line, or a password in one, fails the test.
  EXPECT_EQ(door.ErrorOutput(),
            "dacfg: door entry: refused: a wrong door password 3 times\n"
            "dacfg: a wrong door password 3 times (Permission denied)\n");
  EXPECT_EQ(FilesIn(door.dir().path()), before);
  EXPECT_EQ(ReadFile(door.File("DA.CFG")), kSite);
}

TEST(DoorPassword, ACallerWhoHangsUpAtThePromptIsLogged) {
  StartedDoor door;
  StartWithPassword(door);
  ASSERT_TRUE(AwaitPrompt(door, 1));
  // No Enter follows, so the password is still unfinished when the connection closes. The door
  // ends with 129, which is 128 + 1, the number of SIGHUP, and no miss is logged.
  door.Send("open");
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 129);
  EXPECT_EQ(door.ErrorOutput(), "dacfg: door entry: refused: gone at the door password\n");
}

TEST(DoorPassword, APasswordFileOthersCouldChangeEndsTheDoorBeforeAnythingIsSent) {
  const struct {
    const char* what;
    unsigned mode;
    // With link, the hash is in real.pw with mode 0600 and door.pw points to it, so the link alone
    // is the reason for the refusal.
    bool link;
    std::string message;
  } cases[] = {
      {"group-writable", 0620, false, "door.pw: writable by others (mode 0620; chmod 600 it)"},
      {"a symbolic link", 0600, true, "door.pw: a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDoor door;
    const std::string target = c.link ? "real.pw" : "door.pw";
    // The file and its mode must be in place before Start, since the door checks them first thing.
    // chmod sets the exact mode, whatever the umask left at creation.
    WriteFile(door.File(target), kHash);
    chmod(door.File(target).c_str(), c.mode);
    if (c.link) std::filesystem::create_symlink("real.pw", door.File("door.pw"));
    ASSERT_TRUE(door.Start({.args = {"--password-file=door.pw", "--no-syslog"}}));
    EXPECT_EQ(door.WaitForExit(), 1);
    const std::string why =
        c.message + "; the door password file must be a regular file only its owner can write";
    EXPECT_EQ(door.ErrorOutput(), "dacfg: door entry: refused: " + why + "\ndacfg: " + why + "\n");
    // Not even the password prompt may have gone out.
    EXPECT_EQ(door.RawOutput(), "");
  }
}

TEST(DoorPassword, AnAreYouThereAtThePromptShowsThePromptAgainWithItsStars) {
  StartedDoor door;
  ASSERT_TRUE(door.Start({.transport = Transport::kTcp,
                          .args = {"--telnet", "--password-file=door.pw", "--no-syslog"},
                          .telnet_client = true},
                         {{"door.pw", kHash}, {"DA.CFG", kSite}}));
  chmod(door.File("door.pw").c_str(), 0600);
  ASSERT_TRUE(AwaitPrompt(door, 1));
  const auto shown = [&](const std::string& text) {
    return door.WaitUntil([&] { return door.RawOutput().find(text) != std::string::npos; }, text);
  };
  door.Send("ope");
  // The three stars must be out before the next command, or the prompt shown again could carry
  // fewer.
  ASSERT_TRUE(shown("Door password: ***"));
  // 255 246 is telnet's IAC AYT, "are you there".
  door.Send(test::ByteString({255, 246}));
  ASSERT_TRUE(shown("Door password: ***\r\n[Yes]\r\nDoor password: ***"));
  // 8 more keys after the 3 already held make the 11 stars checked below, so the interruption
  // neither lost nor added a key.
  door.Send("n sesame\r");
  ASSERT_TRUE(WaitForMainScreen(door));
  EXPECT_NE(door.RawOutput().find("[Yes]\r\nDoor password: ***********\r\n"), std::string::npos)
      << "the stars go on after the prompt shown again";
  ASSERT_TRUE(ChooseExit(door));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorPassword, TheToolWritesTheFileTheDoorTakes) {
  TempDir dir;
  const Outcome written = Tool({"door-password", "door.pw"}, dir.path(), "open sesame\n");
  EXPECT_EQ(written.status, 0) << written.err;
  struct stat st {};
  ASSERT_EQ(stat((dir.path() + "/door.pw").c_str(), &st), 0);
  // The mask keeps the permission, set-id and sticky bits and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string hash = ReadFile(dir.path() + "/door.pw").value_or("");
  // rfind from position 0 tests the prefix alone. A file that could not be read gives "" and fails
  // here.
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
  EXPECT_EQ(std::count(hash.begin(), hash.end(), '\n'), 1);

  StartedDoor door;
  // The tool's own hash, not kHash, goes into the door's directory, so this checks that the two
  // programs agree on the format.
  ASSERT_TRUE(door.Start({.args = {"--password-file=door.pw"}}, {{"door.pw", hash}}));
  chmod(door.File("door.pw").c_str(), 0600);
  ASSERT_TRUE(AwaitPrompt(door, 1));
  door.Send("open sesame\r");
  ASSERT_TRUE(WaitForMainScreen(door));
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 129);

  // Refused in turn: an empty line, no input at all, a letter outside ASCII, and 129 characters.
  for (const std::string& bad : {std::string("\n"), std::string(""), std::string("caf\xc3\xa9\n"),
                                 std::string(129, 'x') + "\n"}) {
    const Outcome refused = Tool({"door-password", "other.pw"}, dir.path(), bad);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("; nothing written"), std::string::npos) << refused.err;
  }
  // The good file from above is still the sole entry: no other.pw, and no temporary file left
  // behind.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"door.pw"});
}

TEST(DoorPassword, TheToolNamesTheFileAsItWroteItInTheDashCDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/sub");
  // The file name is taken relative to sub, while the message gives the path as seen from where
  // the tool was started.
  const Outcome written = Tool({"-C", "sub", "door-password", "c.pw"}, dir.path(), "open sesame\n");
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.err, "sub/c.pw: the door password's hash written\n");
  EXPECT_EQ(FilesIn(dir.path() + "/sub"), std::vector<std::string>{"c.pw"});
}

TEST(DoorPassword, OnATerminalTheToolAsksTwiceWithoutEcho) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same twice" : "two passwords");
    StartedProgram term;
    ASSERT_TRUE(term.Start({.argv = {DACFG_TOOL_BINARY, "door-password", "door.pw"}}));
    ASSERT_TRUE(term.WaitForTextInRow(1, "New door password: "));
    term.Send("open sesame\r");
    ASSERT_TRUE(term.WaitForTextInRow(2, "The same again: "));
    // The second answer differs in the case of its last letter alone, so the comparison has to be
    // exact.
    term.Send(same ? "open sesame\r" : "open sesamE\r");
    EXPECT_EQ(term.WaitForExit(), same ? 0 : 1);
    // "sesam" is common to both spellings, so one search catches an echo of either.
    EXPECT_EQ(term.RawOutput().find("sesam"), std::string::npos) << term.ScreenDump();
    EXPECT_EQ(FilesIn(term.dir().path()),
              same ? std::vector<std::string>{"door.pw"} : std::vector<std::string>{});
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag) << "echo is back";
  }
}

// A signal that ends the tool while echo is off leaves the terminal as it
// found it: Ctrl-C on the terminal, and a kill from elsewhere.
TEST(DoorPassword, ASignalAtTheQuestionPutsTheTerminalsModesBack) {
  const struct {
    const char* what;
    const char* key;  // typed on the terminal, or
    // 0 means that key is typed instead of a signal being sent.
    int signal;       // sent to the tool
    bool answered;    // after the first answer
    int ends;         // the signal that ends it
  } cases[] = {
      {"Ctrl-C", "\x03", 0, false, SIGINT},
      {"SIGTERM", "", SIGTERM, false, SIGTERM},
      {"SIGHUP after the first answer", "", SIGHUP, true, SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartedProgram term;
    ASSERT_TRUE(term.Start({.argv = {DACFG_TOOL_BINARY, "door-password", "door.pw"}}));
    ASSERT_TRUE(term.WaitForTextInRow(1, "New door password: "));
    if (c.answered) {
      term.Send("open sesame\r");
      ASSERT_TRUE(term.WaitForTextInRow(2, "The same again: "));
    }
    // Without this check the comparison at the end would also pass for a tool that had never
    // turned echo off.
    EXPECT_EQ(term.ModesNow().c_lflag & ECHO, 0u) << "echo is off at the question";
    if (c.signal != 0) {
      term.Signal(c.signal);
    } else {
      term.Send(c.key);
    }
    ASSERT_TRUE(term.WaitUntil([&] { return !term.Running(); }, "the tool's end"));
    // The tool must end by the signal itself, not catch it and exit with a status, so that its
    // parent sees what ended it.
    EXPECT_EQ(term.TermSignal(), c.ends);
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag) << "echo is back";
    // Nothing is written even when the first answer was already given.
    EXPECT_EQ(FilesIn(term.dir().path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace dacfg::e2e
