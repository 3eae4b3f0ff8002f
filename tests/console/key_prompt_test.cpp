// SPDX-License-Identifier: MIT
#include "console/key_prompt.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "support/headless.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;
using test::Headless;

// Checks the prompt that sweeps a three-cell highlight to and fro over its text until a key ends
// it. Keys are queued with arrival times on a virtual clock and the display records each frame
// with its time, so the tests can tell exactly which step read a key. Colours turns the text's
// cells in a frame into a short string of letters, which the tests compare with the expected
// window and tail. Each step shows two frames, the window lit and then its tail dimmed, and takes
// 30 ms.
constexpr int kRow = 5;
constexpr int kColumn = 10;
// The three foregrounds differ, so that Colours can tell base, highlight and tail apart by
// attribute alone.
const KeyPromptArgs kArgs{.text = "abcde",
                          .base_colour = colour::kLightMagenta,
                          .highlight_colour = colour::kLightCyan,
                          .tail_colour = colour::kCyan,
                          .background_colour = colour::kBlue,
                          .row = kRow,
                          .column = kColumn};

// kArgs with another text (and clear_first).
KeyPromptArgs ArgsWith(const char* text, bool clear_first = false) {
  KeyPromptArgs args = kArgs;
  args.text = text;
  args.clear_first = clear_first;
  return args;
}

// The colours of the text's cells in a frame: b base, H highlight, T tail.
std::string Colours(const Grid& grid, int length) {
  std::string out;
  for (int c = 0; c < length; ++c) {
    // The grid counts from 0 and the prompt from 1: row 5 and column 10 are grid[4] and cell 9.
    // Any other attribute gives '?', so wrong colours show up in the failure text.
    const std::uint8_t attr = grid[kRow - 1][kColumn - 1 + c].attr;
    out += attr == AttributeOf(colour::kLightMagenta, colour::kBlue) ? 'b'
           : attr == AttributeOf(colour::kLightCyan, colour::kBlue)  ? 'H'
           : attr == AttributeOf(colour::kCyan, colour::kBlue)       ? 'T'
                                                                     : '?';
  }
  return out;
}

TEST(KeyPrompt, WindowSweepsAndTurnsShowingTheEndWindowTwice) {
  Headless h;
  h.display.record_frames = true;
  // Step 11 runs from 300 to 330 ms. The key is read at 330 ms and one more step is shown, which
  // makes 12 steps and 24 frames.
  h.keyboard.Queue(KeyEvent{'x', 0}, 301ms);  // during step 11: read at its end
  EXPECT_EQ(KeyPrompt(h.console, kArgs), "x");
  // Each step: window lit (one unit), then its tail dimmed (two units).
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"HHHbb", "THHbb"},
      {"bHHHb", "bTHHb"},
      {"bbHHH", "bbTHH"},
      {"bbbHH", "bbbTH"},
      {"bbbHH", "bbbHH"},  // turned at the right end: the tail lies past the
                           // text
      {"bbHHH", "bbHHT"},
      {"bHHHb", "bHHTb"},
      {"HHHbb", "HHTbb"},
      {"HHHbb", "THHbb"},  // turned at the left end
      {"bHHHb", "bTHHb"},
      {"bbHHH", "bbTHH"},
      {"bbbHH", "bbbTH"},
  };
  // Stops the test on a wrong count, since the loop below indexes the frames by step.
  ASSERT_EQ(h.display.frames.size(), steps.size() * 2);
  for (std::size_t s = 0; s < steps.size(); ++s) {
    EXPECT_EQ(Colours(h.display.frames[2 * s], 5), steps[s].first) << "step " << s + 1;
    EXPECT_EQ(Colours(h.display.frames[2 * s + 1], 5), steps[s].second) << "step " << s + 1;
    // One unit lit, two units dimmed: a step takes three.
    EXPECT_EQ(h.display.frame_times[2 * s], std::chrono::duration_cast<Duration>(30ms * s));
    EXPECT_EQ(h.display.frame_times[2 * s + 1],
              std::chrono::duration_cast<Duration>(30ms * s + 10ms));
  }
  // After the key the whole text is back in the base colour, and the cursor waits at the start of
  // the next row.
  EXPECT_EQ(Colours(h.console.grid(), 5), "bbbbb");
  EXPECT_EQ(h.console.state().row, kRow + 1);
  EXPECT_EQ(h.console.state().column, 1);
  EXPECT_EQ(test::RowGlyphs(h.console.grid(), kRow, kColumn, kColumn + 4), "abcde");
}

TEST(KeyPrompt, KeyIsReadAtTheEndOfItsStepAndEndsTheNext) {
  const struct {
    Duration arrives;
    // Keys are looked at only when a step ends, and one further step follows. A key at 30 ms is
    // just in time for the end of step 1 and gives 2 steps; at 31 ms it waits until 60 ms and
    // gives 3; at 121 ms it is read at 150 ms and gives 6.
    int steps;
  } cases[] = {
      {0ms, 2},  // waiting before the start: not looked at before the first step
      {29ms, 2}, {30ms, 2}, {31ms, 3}, {45ms, 3}, {121ms, 6},
  };
  for (const auto& c : cases) {
    Headless h;
    h.display.record_frames = true;
    h.keyboard.Queue(KeyEvent{0, scan::kLeft}, c.arrives);
    EXPECT_EQ(KeyPrompt(h.console, kArgs), Text(keytext::kLeft));
    EXPECT_EQ(h.display.frames.size(), static_cast<std::size_t>(2 * c.steps)) << c.arrives.count();
  }
}

TEST(KeyPrompt, TakesOneKeyAndLeavesTheRest) {
  Headless h;
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  EXPECT_EQ(KeyPrompt(h.console, kArgs), test::kEnter);
  // The prompt must not drain the queue: keys typed ahead belong to whatever reads next.
  EXPECT_EQ(h.keyboard.Waiting(), 1u);
  EXPECT_EQ(h.console.PollKey(), test::kEscape);
}

TEST(KeyPrompt, TwoCharacterTextAlternates) {
  Headless h;
  h.display.record_frames = true;
  // Read at 120 ms, the end of step 4, so a fifth step is drawn too; the loop checks the first
  // four.
  h.keyboard.Queue(KeyEvent{'x', 0}, 100ms);
  KeyPrompt(h.console, ArgsWith("ab"));
  // The window is wider than the text, so both cells are lit at every step and only the tail shows
  // the movement. On every second step the tail falls outside the text and nothing is dimmed.
  const std::string lit[] = {"HH", "HH", "HH", "HH"};
  const std::string tail[] = {"TH", "HH", "TH", "HH"};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(Colours(h.display.frames[2 * s], 2), lit[s]);
    EXPECT_EQ(Colours(h.display.frames[2 * s + 1], 2), tail[s]);
  }
}

TEST(KeyPrompt, ClearFirstClearsInTheColoursInForce) {
  Headless h;
  h.console.MoveCursor(1, 1);
  h.console.PrintText("old");
  // Set after "old" is drawn and different from the prompt's own colours, so the cleared cell
  // shows which of them the clearing used.
  h.console.SetColours(colour::kGreen, colour::kRed);
  h.keyboard.Type("q");
  KeyPrompt(h.console, ArgsWith("abc", true));
  EXPECT_EQ(h.console.At(1, 1), (Cell{32, AttributeOf(colour::kGreen, colour::kRed)}));
  // The same without clear_first: what was on the screen stays.
  Headless g;
  g.console.MoveCursor(1, 1);
  g.console.PrintText("old");
  g.keyboard.Type("q");
  KeyPrompt(g.console, ArgsWith("abc"));
  EXPECT_EQ(g.console.At(1, 1).glyph, 'o');
}

}  // namespace
}  // namespace dacfg
