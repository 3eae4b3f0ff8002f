// SPDX-License-Identifier: MIT
#include "door/telnet.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/telnet_client.hpp"

namespace dacfg {
namespace {

using test::ByteString;

TEST(Telnet, TheOpeningOffersEchoGoAheadBinaryAndAsksTheSize) {
  Telnet t;
  EXPECT_EQ(t.Opening(),
            ByteString({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 31}));
}

TEST(Telnet, CommandsLeaveNoKeyWhereverTheReadsCutThem) {
  const std::string typed = "ab" + ByteString({255}) + "c\r";
  const std::string input = ByteString({255, 241}) + "a" + test::kTelnetClientOpening + "b" +
                            ByteString({255, 255}) + ByteString({255, 250, 24, 1, 255, 240}) +
                            "c\r" + ByteString({255, 249});
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    for (std::size_t second = cut; second <= input.size(); second += 7) {
      Telnet t;
      t.Opening();
      std::string keys;
      t.Filter(std::string_view(input).substr(0, cut), keys);
      t.Filter(std::string_view(input).substr(cut, second - cut), keys);
      t.Filter(std::string_view(input).substr(second), keys);
      ASSERT_EQ(keys, typed) << "cut at " << cut << " and " << second;
      EXPECT_EQ(t.TakeWindowSize(), std::make_pair(25, 80));
      EXPECT_EQ(t.TakeWindowSize(), std::nullopt) << "once";
    }
  }
}

TEST(Telnet, TheDoorAnswersOnlyWhatChangesAnOption) {
  Telnet t;
  t.Opening();
  std::string keys;
  t.Filter(test::kTelnetClientOpening, keys);
  // DO SGA answers the door's WILL SGA: no reply. Every WILL but NAWS
  // (asked for) is refused; DO STATUS too.
  EXPECT_EQ(t.TakeReplies(), ByteString({255, 254, 24,  255, 254, 32,  255, 254, 33,  255, 254,
                                         34,  255, 254, 39,  255, 252, 5,   255, 254, 35}));
  // What is on already is not answered again: no answer to an answer.
  t.Filter(ByteString({255, 253, 3, 255, 251, 31}), keys);
  EXPECT_EQ(t.TakeReplies(), "");
  // DO ECHO, DO BINARY, WILL BINARY answer the opening; then DONT ECHO
  // turns echo off, once.
  t.Filter(ByteString({255, 253, 1, 255, 253, 0, 255, 251, 0}), keys);
  EXPECT_EQ(t.TakeReplies(), "");
  t.Filter(ByteString({255, 254, 1, 255, 254, 1}), keys);
  EXPECT_EQ(t.TakeReplies(), ByteString({255, 252, 1}));
  // A client that offers SGA later is taken up on it.
  t.Filter(ByteString({255, 251, 3}), keys);
  EXPECT_EQ(t.TakeReplies(), ByteString({255, 253, 3}));
  EXPECT_EQ(keys, "");
}

TEST(Telnet, OutputDoublesEveryIacAndEndsALoneCrWithNulUntilBinary) {
  Telnet t;
  t.Opening();
  std::string sent;
  t.Escape("a\xff\r\nb\r", sent);
  EXPECT_EQ(sent, "a\xff\xff\r\nb\r" + std::string(1, '\0'));
  std::string keys;
  t.Filter(ByteString({255, 253, 0}), keys);  // DO BINARY
  sent.clear();
  t.Escape("\r\xff\xff", sent);
  EXPECT_EQ(sent, "\r\xff\xff\xff\xff");
}

TEST(Telnet, AWindowSizeOfNothingOrBrokenOffGivesNoSize) {
  Telnet t;
  std::string keys;
  t.Filter(ByteString({255, 250, 31, 0, 0, 0, 0, 255, 240}), keys);
  EXPECT_EQ(t.TakeWindowSize(), std::nullopt) << "0 x 0: unknown";
  // 255 columns, doubled; then a subnegotiation that another command cuts.
  t.Filter(ByteString({255, 250, 31, 0, 255, 255, 0, 30, 255, 240}), keys);
  EXPECT_EQ(t.TakeWindowSize(), std::make_pair(30, 255));
  t.Filter(ByteString({255, 250, 31, 0, 80, 255, 251, 1}) + "x", keys);
  EXPECT_EQ(t.TakeWindowSize(), std::nullopt);
  EXPECT_EQ(keys, "x");
}

TEST(Telnet, AreYouThereIsKeptForAnAnswerAndIsNoKey) {
  Telnet t;
  std::string keys;
  // Cut between IAC and AYT, asked twice: one answer. A typed 255 followed
  // by the byte 246 is no question.
  t.Filter(ByteString({'a', 255}), keys);
  EXPECT_FALSE(t.TakeAreYouThere());
  t.Filter(ByteString({246, 255, 246, 'b', 255, 255, 246}), keys);
  EXPECT_TRUE(t.TakeAreYouThere());
  EXPECT_FALSE(t.TakeAreYouThere()) << "once";
  EXPECT_EQ(keys, ByteString({'a', 'b', 255, 246}));
  EXPECT_TRUE(t.TakeReplies().empty()) << "the door answers it on the screen, not as a command";
}

}  // namespace
}  // namespace dacfg
