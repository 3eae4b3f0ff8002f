// SPDX-License-Identifier: MIT
// The door on a raw telnet connection: the socket a DOOR32.SYS names, or
// standard input and output with --telnet. A client's negotiation never
// reaches a field, a typed 255 is one byte, a stored 255 reaches the client
// as itself; without --telnet a stdio door passes every byte as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/started_door.hpp"
#include "support/counted_text.hpp"
#include "support/drop_files.hpp"
#include "support/telnet_client.hpp"

namespace dacfg::e2e {
namespace {

using test::ByteString;
using test::Counted;

const std::string kSite = test::SiteRecordBytes("Lantern Street", "Tam", "Reyes", "NO");

// The socket the BBS leaves to the door, at this descriptor.
constexpr int kInheritedSocket = 9;

std::string Door32Telnet() {
  std::vector<std::string> lines = test::Door32Sys();
  lines[1] = std::to_string(kInheritedSocket);
  lines[4] = "1";  // the SysOp's user record
  return test::JoinLines(lines, "\r\n");
}

// Node 1 with only its X-modem send line written.
std::string NodeWithSendLine(const std::string& text) {
  return std::string(42, '\0') + Counted(text, 40) + std::string(5 * 42, '\0');
}

// From the main screen: the X-modem send line of node 1 open for editing.
bool OpenSendLine(DoorHarness& door) {
  if (!OpenNodeSetup(door)) return false;
  door.Send("2\r");
  return door.WaitUntil([&] { return door.screen().At(9, 33).bg == 0; }, "the send line open");
}

TEST(DoorTelnet, TheSocketOfDoor32SysSpeaksTelnetAndKeepsItOutOfTheFields) {
  StartedDoor door;
  ASSERT_TRUE(door.Start({.transport = Transport::kTcp,
                          .args = {"--drop-file=door32.sys"},
                          .trusted_caller = false,
                          .inherited_socket = kInheritedSocket,
                          .telnet_client = true},
                         {{"DA.CFG", kSite}, {"door32.sys", Door32Telnet()}}));
  // The client's opening, cut inside a command.
  door.Send(test::kTelnetClientOpening.substr(0, 13));
  ASSERT_TRUE(WaitForMainScreen(door));
  door.Send(test::kTelnetClientOpening.substr(13));
  // The door's opening first: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY,
  // DO NAWS; the client's terminal type, speed and the like refused.
  EXPECT_EQ(door.RawOutput().rfind(
                ByteString({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 31}), 0),
            0u);
  ASSERT_TRUE(door.WaitUntil(
      [&] {
        return door.TelnetCommands().find(ByteString({255, 254, 24})) != std::string::npos &&
               door.TelnetCommands().find(ByteString({255, 252, 5})) != std::string::npos;
      },
      "DONT TTYPE and WONT STATUS"));

  // The negotiation again, while a field is open and cut across reads, then
  // a typed 255 (IAC IAC) and telnet's Enter, CR NUL.
  ASSERT_TRUE(OpenSendLine(door));
  door.Send("sx" + test::kTelnetClientOpening.substr(0, 20));
  door.Pump(milliseconds(100));
  door.Send(test::kTelnetClientOpening.substr(20) + ByteString({255}));
  door.Pump(milliseconds(100));
  door.Send(ByteString({255}) + std::string("\r\0", 2));
  ASSERT_TRUE(door.WaitForText(22, 16, "Y-Modem Send Command line"));
  EXPECT_EQ(ReadFile(door.File("Node.cfg")), NodeWithSendLine("sx\xff"));
  // The stored 255 reaches the client as IAC IAC: the cell shows it.
  door.Settle();
  EXPECT_EQ(door.screen().At(9, 35).glyph, 0xff);
  EXPECT_TRUE(door.screen().Violations().empty()) << door.screen().Violations().front();
  ASSERT_TRUE(LeaveWithoutSaving(door));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorTelnet, WithTelnetOnStdioTheWindowSizeReportGivesTheSize) {
  StartedDoor door;
  // No answer to the size question: the client's window size says 80 x 24.
  ASSERT_TRUE(door.Start({.transport = Transport::kTcp,
                          .answer_size = false,
                          .args = {"--telnet"},
                          .telnet_client = true}));
  door.Send(ByteString({255, 250, 31, 0, 80, 0, 24, 255, 240}));
  ASSERT_TRUE(
      door.WaitForText(1, 1, "dacfg needs a terminal of at least 80 x 25; this one is 80 x 24"));
  // The window made larger: the client says so, and the screens start.
  door.Send(ByteString({255, 250, 31, 0, 80, 0, 25, 255, 240}));
  ASSERT_TRUE(WaitForMainScreen(door));
  ASSERT_TRUE(ChooseExit(door));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorTelnet, AreYouThereIsAnsweredOnTheBottomRowUntilTheNextKey) {
  StartedDoor door;
  ASSERT_TRUE(door.StartInMainScreen(
      {.transport = Transport::kTcp, .args = {"--telnet"}, .telnet_client = true}));
  ASSERT_TRUE(OpenSiteInfo(door));
  door.Settle();
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(door.screen().RowText(row));
  door.Send(ByteString({255, 246}));
  ASSERT_TRUE(door.WaitForText(25, 75, "[Yes]"));
  door.Settle();
  // Nothing else moved.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(door.screen().RowText(row), before[row - 1]) << "row " << row;
  }
  EXPECT_EQ(door.screen().Text(25, 1, 74), before[24].substr(0, 74));
  // The next key draws the row as it was.
  door.Send(keys::kDown);
  ASSERT_TRUE(door.WaitUntil([&] { return door.screen().RowText(25) == before[24]; },
                             "the bottom row as before"));
  EXPECT_TRUE(door.screen().Violations().empty()) << door.screen().Violations().front();
  door.Send(keys::kEscape);
  ASSERT_TRUE(WaitForMainScreen(door));
  ASSERT_TRUE(ChooseExit(door));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorTelnet, WithoutTelnetAStdioDoorPassesEveryByteAsItIs) {
  StartedDoor door;
  ASSERT_TRUE(door.StartInMainScreen());
  ASSERT_TRUE(OpenSendLine(door));
  door.Send(ByteString({255, 255}) + "\r");
  ASSERT_TRUE(door.WaitForText(22, 16, "Y-Modem Send Command line"));
  EXPECT_EQ(ReadFile(door.File("Node.cfg")), NodeWithSendLine("\xff\xff"));
  door.Settle();
  EXPECT_EQ(door.RawOutput().find(ByteString({255, 251})), std::string::npos) << "no negotiation";
  EXPECT_EQ(door.screen().At(9, 33).glyph, 0xff);
  EXPECT_EQ(door.screen().At(9, 34).glyph, 0xff);
}

}  // namespace
}  // namespace dacfg::e2e
