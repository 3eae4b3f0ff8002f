// SPDX-License-Identifier: MIT
// dacfg --door as a BBS runs it: over a socketpair, a TCP connection on
// 127.0.0.1 and pipes, the screen seen on a BBS terminal that takes code page
// 437 and wraps at once at the last column.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "door/door.hpp"
#include "e2e/door_harness.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using test::Counted;

const std::string kSizeQuestion = "\x1b[255;255H\x1b[6n";

std::string SiteRecord() { return test::SiteRecordBytes("Lantern Street", "Mira", "Osgun", "NO"); }

// The code page 437 byte of a glyph as terminal mode shows it; -1 for none.
int ByteOfGlyph(const std::string& glyph) {
  for (int b = 0; b < 256; ++b) {
    if (kCp437Utf8[static_cast<std::size_t>(b)] == glyph) return b;
  }
  return -1;
}

// The door shows a cell's byte as it is, except the bytes that would act as
// controls on the caller's terminal (1 to 31 and 127, such as ► and ◄): a
// printable stand-in goes out for them.
bool DoorShows(std::uint8_t door_byte, const std::string& terminal_glyph) {
  const int b = ByteOfGlyph(terminal_glyph);
  if ((b >= 1 && b < 32) || b == 127) return door_byte >= 32 && door_byte != 127;
  return std::string(kCp437Utf8[door_byte]) == terminal_glyph;
}

// The door's screen against the terminal mode's, cell by cell: glyph,
// colours and blink. On row 18 the maker's notice animates: there only its
// glyphs and background are compared.
void ExpectSameScreen(const DoorHarness& door, const PtyHarness& term, bool notice_animates) {
  const test::AnsiBbsScreen& s = door.screen();
  int wrong = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const test::AnsiBbsScreen::Cell& d = s.At(r, c);
      const Cell t = term.CellAt(r, c);
      const bool animated = notice_animates && r == 18 && c >= 10 && c <= 71;
      const bool same = DoorShows(d.glyph, t.glyph) && d.bg == t.bg &&
                        (animated || (d.fg == t.fg && d.blink == t.blink));
      if (!same && ++wrong <= 8) {
        ADD_FAILURE() << "row " << r << ", column " << c << ": door shows " << kCp437Utf8[d.glyph]
                      << " in " << d.fg << " on " << d.bg << (d.blink ? " blinking" : "")
                      << ", terminal " << t.glyph << " in " << t.fg << " on " << t.bg
                      << (t.blink ? " blinking" : "");
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "door:\n" << s.Dump() << "terminal:\n" << term.ScreenDump(true);
  EXPECT_TRUE(s.Violations().empty()) << s.Violations().front();
  EXPECT_EQ(s.Scrolls(), 0) << "the caller's screen scrolled";
}

class DoorTransportTest : public ::testing::TestWithParam<Transport> {
 protected:
  bool Start(DoorOptions options = {}) {
    options.cwd = dir_.path();
    options.transport = GetParam();
    return door_.Start(options);
  }
  TempDir dir_;
  DoorHarness door_;
};

INSTANTIATE_TEST_SUITE_P(Transports, DoorTransportTest,
                         ::testing::Values(Transport::kSocketPair, Transport::kTcp,
                                           Transport::kPipes),
                         TransportName);

TEST_P(DoorTransportTest, MainScreenIsTheTerminalModesCellForCell) {
  // A directory each: a second dacfg in one directory would wait for the
  // first.
  TempDir term_dir;
  WriteFile(dir_.File("DA.CFG"), SiteRecord());
  WriteFile(term_dir.File("DA.CFG"), SiteRecord());
  ASSERT_TRUE(Start());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = term_dir.path()}));
  ASSERT_TRUE(WaitForMainScreen(door_));
  ASSERT_TRUE(WaitForMainScreen(term));
  // The animation keeps writing; settle on what is there now.
  term.Pump(milliseconds(200));
  door_.Pump(milliseconds(200));
  ExpectSameScreen(door_, term, true);
  // It asked the size first, in the form alone.
  EXPECT_EQ(door_.RawOutput().rfind(kSizeQuestion, 0), 0u);
  EXPECT_EQ(door_.screen().Questions(), 1);
  EXPECT_EQ(door_.ErrorOutput(), "");
  ASSERT_TRUE(ChooseExit(door_));
  EXPECT_EQ(door_.WaitForExit(), 0);
  ASSERT_TRUE(ChooseExit(term));
  EXPECT_EQ(term.WaitForExit(), 0);
}

TEST_P(DoorTransportTest, NodeSetupEditIsTheTerminalModesCellForCell) {
  TempDir term_dir;
  WriteFile(dir_.File("DA.CFG"), SiteRecord());
  WriteFile(term_dir.File("DA.CFG"), SiteRecord());
  ASSERT_TRUE(Start());
  PtyHarness term;
  ASSERT_TRUE(term.Start({.cwd = term_dir.path()}));
  const auto edit = [](auto& t) {
    if (!WaitForMainScreen(t) || !OpenNodeSetup(t)) return false;
    // The drop file, then a send line with code page 437 bytes typed: é and ░.
    t.Send("\rc:\\bbs\\door.sys\r");
    if (!t.WaitForText(7, 33, "C:\\BBS\\DOOR.SYS")) return false;
    t.Send("\r");
    return t.WaitForText(22, 16, "X-Modem Send Command line (IE: DSZ port 2 sx %1)");
  };
  ASSERT_TRUE(edit(door_));
  ASSERT_TRUE(edit(term));
  door_.Send("dsz \x82\xb0\r");
  term.Send("dsz é░\r");
  ASSERT_TRUE(door_.WaitForText(9, 33, "dsz é░"));
  ASSERT_TRUE(term.WaitForText(9, 33, "dsz é░"));
  ASSERT_TRUE(door_.WaitForText(22, 16, "Y-Modem Send Command line"));
  ASSERT_TRUE(term.WaitForText(22, 16, "Y-Modem Send Command line"));
  door_.Settle();
  term.Settle();
  ExpectSameScreen(door_, term, false);
  EXPECT_EQ(ReadFile(dir_.File("Node.cfg")), ReadFile(term_dir.File("Node.cfg")));
  EXPECT_NE(ReadFile(dir_.File("Node.cfg"))->find("dsz \x82\xb0"), std::string::npos);
  ASSERT_TRUE(LeaveWithoutSaving(door_));
  EXPECT_EQ(door_.WaitForExit(), 0);
}

TEST_P(DoorTransportTest, EndOfInputIsAHangUp) {
  WriteFile(dir_.File("DA.CFG"), SiteRecord());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  door_.HangUp();
  EXPECT_EQ(door_.WaitForExit(), 129);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), SiteRecord());
}

// A caller who will read no more while its keys still come: over a socket
// pair or pipes the program's next write fails (EPIPE). (TCP has no such
// half-closing that the sender sees.)
class DoorWriteErrorTest : public DoorTransportTest {};

INSTANTIATE_TEST_SUITE_P(Transports, DoorWriteErrorTest,
                         ::testing::Values(Transport::kSocketPair, Transport::kPipes),
                         TransportName);

TEST_P(DoorWriteErrorTest, AWriteToACallerWhoHungUpEndsAsAHangUp) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  // The caller takes no more output but its keys still come: the next
  // update fails (EPIPE); SIGPIPE must not end the program.
  door_.CloseReading();
  door_.Send(keys::kRight);
  EXPECT_EQ(door_.WaitForExit(), 129);
  EXPECT_EQ(door_.TermSignal(), 0);
}

// A hang-up in every screen: status 129, the files as they were, the site
// record not saved.
struct HangUpCase {
  const char* name;
  std::function<bool(DoorHarness&)> steps;
  bool node_edited;  // one field of node 1 was written before the hang-up
};

const std::string kEditedNode1 = Counted("C:\\DOOR.SYS", 40) + std::string(6 * 42, '\0');

bool EditBbsName(DoorHarness& d) {
  if (!OpenSiteInfo(d)) return false;
  d.Send(keys::kDown);
  d.Send(keys::kDown);
  if (!d.WaitForText(22, 28, "Enter Bulletin Board name")) return false;
  d.Send("\rNight Owl\r");
  return d.WaitForText(22, 23, "Upload toggle switch (YES=ON NO=OFF)");
}

bool EditDropFile(DoorHarness& d) {
  if (!OpenNodeSetup(d)) return false;
  d.Send("\rc:\\door.sys\r");
  return d.WaitForText(7, 33, "C:\\DOOR.SYS") && d.WaitForText(22, 16, "X-Modem Send");
}

const HangUpCase kHangUps[] = {
    {"size question", [](DoorHarness&) { return true; }, false},
    {"main screen", [](DoorHarness& d) { return WaitForMainScreen(d); }, false},
    {"site info, edited", [](DoorHarness& d) { return WaitForMainScreen(d) && EditBbsName(d); },
     false},
    {"site info, half typed",
     [](DoorHarness& d) {
       if (!WaitForMainScreen(d) || !OpenSiteInfo(d)) return false;
       d.Send("\rHalf");
       return d.WaitForText(7, 25, "MiraHalf");
     },
     false},
    {"node setup, edited", [](DoorHarness& d) { return WaitForMainScreen(d) && EditDropFile(d); },
     true},
    {"node setup, half typed",
     [](DoorHarness& d) {
       if (!WaitForMainScreen(d) || !EditDropFile(d)) return false;
       d.Send("\rdsz ha");
       return d.WaitForText(9, 33, "dsz ha");
     },
     true},
    {"documentation",
     [](DoorHarness& d) {
       if (!WaitForMainScreen(d)) return false;
       d.Send(keys::kRight);
       d.Send(keys::kRight);
       if (!d.WaitForText(22, 32, "Read documentation")) return false;
       d.Send(keys::kEnter);
       return d.WaitForText(10, 24, "The ULTIMATE in On-Line BBS Lists");
     },
     false},
    {"save question",
     [](DoorHarness& d) {
       if (!WaitForMainScreen(d) || !EditBbsName(d)) return false;
       d.Send(keys::kEscape);
       if (!WaitForMainScreen(d)) return false;
       return ChooseExit(d) && d.WaitForText(6, 28, kSaveQuestion);
     },
     false},
};

TEST_P(DoorTransportTest, AHangUpInEveryScreenEndsWith129AndLeavesTheFiles) {
  // Each case in a fresh directory; over TCP the caller resets the connection.
  for (const HangUpCase& c : kHangUps) {
    SCOPED_TRACE(c.name);
    StartedDoor door;
    ASSERT_TRUE(door.Start({.transport = GetParam()}, {{"DA.CFG", SiteRecord()}}));
    ASSERT_TRUE(c.steps(door));
    door.HangUp(GetParam() == Transport::kTcp);
    EXPECT_EQ(door.WaitForExit(), 129);
    EXPECT_EQ(ReadFile(door.File("DA.CFG")), SiteRecord()) << "the site record is not saved";
    const std::optional<std::string> nodes = ReadFile(door.File("Node.cfg"));
    if (c.node_edited) {
      EXPECT_EQ(nodes, kEditedNode1) << "the edit written before, nothing half-written";
    } else if (nodes) {
      EXPECT_EQ(*nodes, "");
    }
  }
}

class DoorTest : public ::testing::Test {
 protected:
  bool Start(DoorOptions options = {}) {
    options.cwd = dir_.path();
    return door_.Start(options);
  }
  TempDir dir_;
  DoorHarness door_;
};

TEST_F(DoorTest, TelnetLineEndsAreOneEnterEachAlsoWhenSplit) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  // CR LF opens Site Info, and its LF is no key in the first name.
  door_.Send("\r\n");
  ASSERT_TRUE(door_.WaitForText(22, 23, "Enter SysOp's first name (No Alias)"));
  door_.Send(std::string("\r\0", 2));
  door_.Pump(milliseconds(100));
  door_.Send("Ann\r");
  ASSERT_TRUE(door_.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  EXPECT_EQ(door_.screen().Text(7, 25, 5), "Ann  ");
  // The same split across reads, with longer than the Escape wait between.
  door_.Send("\r");
  door_.Pump(milliseconds(150));
  door_.Send(std::string("\0Bo\r", 4));
  door_.Pump(milliseconds(150));
  door_.Send("\n");
  ASSERT_TRUE(door_.WaitForText(22, 28, "Enter Bulletin Board name"));
  door_.Settle();
  EXPECT_EQ(door_.screen().Text(9, 25, 4), "Bo  ");
  EXPECT_EQ(door_.screen().Text(22, 28, 25), "Enter Bulletin Board name") << "one Enter, not two";
}

TEST_F(DoorTest, BbsTerminalKeysAreThePcKeys) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  ASSERT_TRUE(OpenSiteInfo(door_));
  // In a field every key is typed as its key text: Home is NUL G, End NUL O.
  door_.Send("\rab\x1b[H\x1b[Kcd\x7f\x08");
  ASSERT_TRUE(door_.WaitForText(7, 25, "ab G O   "));
  door_.Send("\r");
  ASSERT_TRUE(door_.WaitForText(22, 23, "Enter SysOp's last name (No Alias)"));
  door_.Send("\x1b[A");  // Up
  ASSERT_TRUE(door_.WaitForText(22, 23, "Enter SysOp's first name (No Alias)"));
  door_.Send("\x1b[B\x1b[B");  // Down, Down
  ASSERT_TRUE(door_.WaitForText(22, 28, "Enter Bulletin Board name"));
  ASSERT_TRUE(LeaveWithoutSaving(door_));
  EXPECT_EQ(door_.WaitForExit(), 0);
}

TEST_F(DoorTest, SizeAnsweredAs80x25StartsAtOnce) {
  const auto start = Clock::now();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900)) << "it did not wait for nothing";
  EXPECT_EQ(door_.screen().Questions(), 1);
}

TEST_F(DoorTest, AReportNobodyAskedForChangesNothing) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForMainScreen(door_));
  // As xterm sends Shift+F3: no answer, since no question is open, and no key.
  door_.Send("\x1b[1;2R");
  door_.Send(keys::kRight);
  ASSERT_TRUE(WaitForMenu(door_, MainMenu::kNodeSetup));
  EXPECT_EQ(door_.screen().Text(1, 1, 5), "─────");
}

TEST_F(DoorTest, NoAnswerToTheSizeQuestionMeans80x25AfterASecond) {
  const auto start = Clock::now();
  ASSERT_TRUE(Start({.answer_size = false}));
  ASSERT_TRUE(door_.WaitUntil([&] { return door_.RawOutput().size() > kSizeQuestion.size(); },
                              "the first screen"));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  ASSERT_TRUE(WaitForMainScreen(door_));
  ASSERT_TRUE(ChooseExit(door_));
  EXPECT_EQ(door_.WaitForExit(), 0);
}

TEST_F(DoorTest, A80x24ScreenShowsTheNoticeUntilAKeyFindsItLarger) {
  WriteFile(dir_.File("DA.CFG"), SiteRecord());
  ASSERT_TRUE(Start({.rows = 24}));
  const std::string notice =
      "dacfg needs a terminal of at least 80 x 25; this one is 80 x 24. Please enlarge it.";
  ASSERT_TRUE(door_.WaitForText(1, 1, notice.substr(0, 80)));
  ASSERT_TRUE(door_.WaitForText(2, 1, notice.substr(80) + " Then press a key."));
  // A key asks again; still too small, the notice stays and the key is lost.
  door_.Send(keys::kRight);
  ASSERT_TRUE(
      door_.WaitUntil([&] { return door_.screen().Questions() == 2; }, "a second question"));
  door_.Settle();
  EXPECT_EQ(door_.screen().Text(1, 1, 5), "dacfg");
  door_.Resize(25, 80);
  door_.Send("x");
  ASSERT_TRUE(WaitForMainScreen(door_));
  EXPECT_EQ(door_.screen().Text(22, 28, 24), kConfigurationHint) << "the keys were not kept";
  EXPECT_TRUE(door_.screen().Violations().empty());
  ASSERT_TRUE(ChooseExit(door_));
  EXPECT_EQ(door_.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), SiteRecord());
}

TEST_F(DoorTest, AFloodOfKeysIsTakenAndTheDoorStillAnswers) {
  ASSERT_TRUE(Start({.transport = Transport::kTcp}));
  ASSERT_TRUE(WaitForMainScreen(door_));
  ASSERT_TRUE(OpenSiteInfo(door_));
  // 1 MiB typed into the first name, which keeps 40 of them, then Enter.
  door_.Send("\r");
  door_.Send(std::string(1024 * 1024, 'x'));
  door_.Send("\r");
  ASSERT_TRUE(door_.WaitForText(22, 23, "Enter SysOp's last name (No Alias)", milliseconds(30000)));
  EXPECT_EQ(door_.screen().Text(7, 25, 41), std::string(40, 'x') + " ");
  door_.HangUp();
  EXPECT_EQ(door_.WaitForExit(), 129);
}

TEST_F(DoorTest, ACallerWhoStopsReadingEndsTheDoorAfterItsWriteDeadline) {
  WriteFile(dir_.File("DA.CFG"), SiteRecord());
  ASSERT_TRUE(Start({.program_send_buffer = 4096}));
  ASSERT_TRUE(WaitForMainScreen(door_));
  door_.StopReading(true);
  // Each Left redraws the menu and the hint: the buffers fill, the writes
  // wait, and the door ends as on a hang-up.
  const auto start = Clock::now();
  std::optional<int> status;
  while (Clock::now() - start < std::chrono::seconds(40)) {
    door_.Send(std::string(64, '\0') + std::string(keys::kLeft));
    std::this_thread::sleep_for(milliseconds(20));
    if (!door_.Running()) break;
  }
  status = door_.WaitForExit(milliseconds(1000));
  EXPECT_EQ(status, 129);
  EXPECT_GE(Clock::now() - start, kDoorWriteDeadline) << "it waited its deadline";
  EXPECT_LT(Clock::now() - start, kDoorWriteDeadline + std::chrono::seconds(10));
  EXPECT_EQ(ReadFile(dir_.File("DA.CFG")), SiteRecord());
}

TEST_F(DoorTest, AStartUpFailureIsReportedToTheCallerAndWaitsForAKey) {
  // A record whose first length word is negative: "Illegal function call".
  WriteFile(dir_.File("DA.CFG"), std::string("\xFF\xFF", 2) + std::string(40, ' ') +
                                     Counted("Ann", 40) + Counted("Lee", 40) + Counted("YES", 3));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(door_.WaitUntil(
      [&] {
        return door_.RawOutput().find("Hit any key to return to system") != std::string::npos;
      },
      "the report and its key wait"));
  EXPECT_NE(door_.RawOutput().find("Illegal function call in module "), std::string::npos);
  door_.Pump(milliseconds(500));  // keys typed before the wait are thrown away
  door_.Send(" ");
  EXPECT_EQ(door_.WaitForExit(), 5);
  EXPECT_TRUE(door_.screen().Violations().empty()) << door_.screen().Violations().front();
}

TEST(DoorWithoutItsStreams, ClosedStandardInputIsRefusedTouchingNoFile) {
  TempDir dir;
  const std::string command = "cd '" + dir.path() +
                              "' && '" DACFG_BINARY "' --door --trusted-caller <&- >/dev/null 2>'" +
                              dir.File("err") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(dir.File("err")), "dacfg: a door needs standard input and output open\n");
  EXPECT_FALSE(ReadFile(dir.File("DA.CFG")).has_value());
}

TEST(DoorOnATerminal, ChangesTheModesAndGivesThemBack) {
  TempDir dir;
  PtyHarness term;
  // In ascii (7-bit): the emulated terminal takes UTF-8, not code page 437.
  ASSERT_TRUE(term.Start({.argv = {DACFG_BINARY, "--door", "--trusted-caller", "--charset=ascii"},
                          .cwd = dir.path(),
                          .answer_queries = true}));
  ASSERT_TRUE(term.WaitForText(22, 28, kConfigurationHint));
  EXPECT_EQ(term.ModesNow().c_lflag & ECHO, 0u) << "no echo while it runs";
  ASSERT_TRUE(ChooseExit(term));
  EXPECT_EQ(term.WaitForExit(), 0);
  EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
  EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
  EXPECT_EQ(term.ModesNow().c_oflag, term.ModesAtStart().c_oflag);
}

}  // namespace
}  // namespace dacfg::e2e
