// SPDX-License-Identifier: MIT
// The main screen through each way out of the program: the door's ANSI-BBS
// form, the character sets, the terminal database's entries and the key
// decoder, checked on the real screen rather than on made-up grids.
#include <gtest/gtest.h>

#include <deque>

#include "base/cp437.hpp"
#include "console/console.hpp"
#include "console/key_prompt.hpp"
#include "files/record_file.hpp"
#include "platform/ansi_bbs.hpp"
#include "platform/charset.hpp"
#include "platform/key_decoder.hpp"
#include "platform/screen_writer.hpp"
#include "screens/main_screen.hpp"
#include "support/ansi_bbs_screen.hpp"
#include "support/grid_on_bbs_screen.hpp"
#include "support/headless.hpp"
#include "support/pty_line.hpp"
#include "support/writer_display.hpp"
#include "terminal/terminal_database.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;

struct Typed {
  Duration at;
  std::string bytes;
};

TEST(AnsiBbsOutput, MainScreenAndItsAnimationShowExactlyOnABbsTerminal) {
  test::VirtualClock clock;
  test::ScriptedKeyboard keys(clock);
  struct Shown : Display {
    ScreenWriter writer{AnsiBbsCaps()};
    test::AnsiBbsScreen screen;
    int presents = 0;
    void Present(const Grid& grid, int, int) override {
      screen.Feed(writer.Update(grid));
      test::ExpectShows(screen, grid, "present " + std::to_string(++presents));
    }
    void Bell() override {}
  } display;
  Console console(display, keys, clock);
  DrawMainScreen(console);
  HighlightMenu(console, 1);
  keys.Queue(KeyEvent{'x', 0}, std::chrono::seconds(2));
  KeyPrompt(console, MakerNoticePrompt());
  EXPECT_GT(display.presents, 20);
}

TEST(Charset, Cp437FirstFrameIsOneBytePerGlyph) {
  const auto frame = [](Charset charset) {
    TerminalCaps caps = XtermCaps();
    ApplyCharset(caps, charset);
    test::VirtualClock clock;
    test::ScriptedKeyboard keys(clock);
    test::WriterDisplay display(std::move(caps), true);
    Console console(display, keys, clock);
    DrawMainScreen(console);
    HighlightMenu(console, 1);
    display.Present(console.grid(), 1, 1);
    return display.sent.back();
  };
  const std::string utf8 = frame(Charset::kUtf8);
  const std::string cp437 = frame(Charset::kCp437);
  // The same frame, every glyph one byte: what is left of the UTF-8 frame
  // when each character is counted once.
  std::size_t characters = 0;
  for (const char c : utf8) characters += IsUtf8Continuation(static_cast<std::uint8_t>(c)) ? 0 : 1;
  EXPECT_EQ(cp437.size(), characters);
  EXPECT_LT(cp437.size(), utf8.size());
}

TEST(ScreenWriter, OneStepOfTheNoticeCostsFewBytes) {
  test::VirtualClock clock;
  test::ScriptedKeyboard keys(clock);
  test::WriterDisplay display(XtermCaps(), true);
  Console console(display, keys, clock);
  DrawMainScreen(console);
  HighlightMenu(console, 1);
  keys.Queue(KeyEvent{'x', 0}, std::chrono::seconds(2));
  KeyPrompt(console, MakerNoticePrompt());
  ASSERT_GT(display.sent.size(), 30u);
  // Steps after the first: window lit, then tail dimmed.
  for (std::size_t i = 4; i + 2 < display.sent.size(); i += 2) {
    const std::size_t step = display.sent[i].size() + display.sent[i + 1].size();
    EXPECT_LE(step, 40u) << "frame " << i;
  }
}

// The first frame of the main screen, as the writer sends it to a terminal.
std::size_t FirstFrameBytes(const char* term, Charset charset) {
  const test::PtyLine line;
  const auto entry = TerminalDatabase::Load(term, line.fd());
  if (entry == nullptr) return 0;
  test::VirtualClock clock;
  test::ScriptedKeyboard keys(clock);
  test::WriterDisplay display(entry->OutputCaps(charset));
  Console console(display, keys, clock);
  DrawMainScreen(console);
  HighlightMenu(console, 1);
  display.Present(console.grid(), 1, 1);
  return display.bytes;
}

TEST(TerminalDatabase, Vt100sFirstFrameIsWithinATenthOfXtermsBytes) {
  for (const Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    const std::size_t xterm = FirstFrameBytes("xterm-256color", charset);
    const std::size_t vt100 = FirstFrameBytes("vt100", charset);
    ASSERT_GT(xterm, 1000u);
    EXPECT_LE(vt100, xterm + xterm / 10) << NameOf(charset) << ": " << vt100 << " vs " << xterm;
    EXPECT_GE(vt100 + vt100 / 10, xterm) << NameOf(charset) << ": " << vt100 << " vs " << xterm;
  }
}

// A keyboard that takes typed bytes as a terminal does: each read, stamped
// with its arrival, goes to the decoder as it comes; keys come out of it.
class TypedBytes : public Keyboard {
 public:
  TypedBytes(test::VirtualClock& clock, std::vector<Typed> typed)
      : clock_(clock), typed_(typed.begin(), typed.end()) {}
  std::optional<KeyEvent> TakeKey() override {
    Arrive();
    return decoder_.Next(clock_.now);
  }
  void WaitForInput(std::optional<Duration> limit) override {
    Arrive();
    std::optional<Duration> until;
    if (limit) until = clock_.now + *limit;
    if (!typed_.empty() && (!until || typed_.front().at < *until)) until = typed_.front().at;
    if (const auto due = decoder_.TimeUntilComplete(clock_.now)) {
      const Duration at = clock_.now + *due;
      if (!until || at < *until) until = at;
    }
    if (!until) throw test::ScriptExhausted{};
    if (*until > clock_.now) clock_.Advance(*until - clock_.now);
  }
  bool IsInteractive() const override { return false; }

 private:
  void Arrive() {
    while (!typed_.empty() && typed_.front().at <= clock_.now) {
      decoder_.Feed(typed_.front().bytes, typed_.front().at);
      typed_.pop_front();
    }
  }
  test::VirtualClock& clock_;
  std::deque<Typed> typed_;
  KeyDecoder decoder_;
};

ScreenId MainScreenAfter(std::vector<Typed> typed) {
  test::VirtualClock clock;
  TypedBytes keyboard(clock, std::move(typed));
  test::RecordingDisplay display;
  Console console(display, keyboard, clock);
  RecordFiles files;
  Program program{console, files, {}};
  return MainScreen(program);
}

TEST(KeyTiming, TheMainMenuObeysAFastTypist) {
  // The menu reads one key per animation step: the keys queue up.
  EXPECT_EQ(MainScreenAfter({{100ms, "\x1b[C"}, {130ms, "\x1b[C"}, {160ms, "\x1b"}, {220ms, "\r"}}),
            ScreenId::kDocumentation);
  EXPECT_EQ(MainScreenAfter({{100ms, "\x1b"}, {155ms, "\r"}}), ScreenId::kSiteInfo);
  // Escape and Enter together are Alt+Enter, which the menu ignores.
  EXPECT_EQ(MainScreenAfter({{100ms, "\x1b\r"}, {400ms, "\x1b[C\r"}}), ScreenId::kNodeSetup);
}

}  // namespace
}  // namespace dacfg
