// SPDX-License-Identifier: MIT
#include "screens/main_screen.hpp"

#include <gtest/gtest.h>

#include "console/pc_colours.hpp"
#include "console/pc_keys.hpp"
#include "main_screen_golden.hpp"
#include "support/headless.hpp"
#include "support/repeat.hpp"
#include "support/screen_dump.hpp"

namespace dacfg {
namespace {

using namespace std::chrono_literals;
using test::AllAttr;
using test::Headless;
using test::RowGlyphs;

using test::Repeat;

// Checks the main screen in three steps: the still picture, the picture after a highlight, and the
// running screen driven by keys. The first two call the drawing functions on a headless console
// and read its grid. The running screen gets its keys queued before MainScreen is called, since
// the call returns only when Enter has picked a menu; its result names the next screen. The
// animation is judged from frames that the headless display records on the way.
TEST(MainScreen, DrawnCellForCell) {
  Headless h;
  DrawMainScreen(h.console);
  EXPECT_TRUE(test::ScreenIs(h.console.grid(), test::kDrawnMainScreen));
  // The notice must fill columns 10 to 71 of row 18 exactly, and 71 - 10 + 1 = 62; the animation
  // test below relies on that width.
  EXPECT_EQ(kMakerNotice.size(), 62u);
  EXPECT_EQ(kMakerNotice.front(), ' ');
  EXPECT_EQ(kMakerNotice.back(), ' ');
}

TEST(MainScreen, HighlightAndHintOfEachMenu) {
  // The ranges take in one blank on either side of a title: Configuration stands in columns 3 to
  // 15 and is highlighted from 2 to 16.
  const struct {
    int menu;
    int from, to;
    const char* hint;
    int hint_column;
  } cases[] = {
      {1, 2, 16, "Setup configuration file", 28},
      {2, 20, 31, "Setup Nodes", 35},
      {3, 35, 49, "Read documentation", 32},
      {4, 74, 79, "Exit and Save config file", 28},
  };
  for (const auto& c : cases) {
    Headless h;
    DrawMainScreen(h.console);
    HighlightMenu(h.console, c.menu);
    const Grid& g = h.console.grid();
    EXPECT_EQ(RowGlyphs(g, 2), kMenuBar) << "titles stand where the bar has them";
    EXPECT_TRUE(AllAttr(g, 2, c.from, c.to, AttributeOf(colour::kWhite, colour::kLightMagenta)))
        << c.menu;
    // Highlighting repaints the rest of the bar too, from the light magenta on light grey of the
    // first drawing to white on blue. No range here is empty: menu 1 leaves column 1 on the left,
    // menu 4 leaves column 80 on the right.
    EXPECT_TRUE(AllAttr(g, 2, 1, c.from - 1, AttributeOf(colour::kWhite, colour::kBlue))) << c.menu;
    EXPECT_TRUE(AllAttr(g, 2, c.to + 1, 80, AttributeOf(colour::kWhite, colour::kBlue))) << c.menu;
    const std::string hint = c.hint;
    // The row is compared over its full width, so leftovers of another hint would show. For menu 1
    // that is 27 blanks, 24 letters and 29 blanks.
    EXPECT_EQ(RowGlyphs(g, 22),
              std::string(static_cast<std::size_t>(c.hint_column - 1), ' ') + hint +
                  std::string(80 - static_cast<std::size_t>(c.hint_column) + 1 - hint.size(), ' '));
    EXPECT_TRUE(AllAttr(g, 22, 1, 80, AttributeOf(colour::kLightCyan, colour::kBlack)));
  }
}

// The keys typed in order, and the screen that MainScreen must return after the last of them.
struct Journey {
  std::vector<Text> keys;
  ScreenId next;
};

TEST(MainScreen, MenuKeysWrapAndEnterOpensTheHighlightedMenu) {
  // An arrow key arrives as a NUL and a letter, K for Left and M for Right. The typed capitals act
  // like the arrows, while the small letters k and m move nothing.
  const Text left = "K", right = "M";
  // The highlight starts on menu 1 and wraps at both ends: five times Right goes 2, 3, 4, 1, 2, so
  // Enter opens Node Setup.
  const Journey cases[] = {
      {{test::kEnter}, ScreenId::kSiteInfo},
      {{test::kRight, test::kEnter}, ScreenId::kNodeSetup},
      {{test::kLeft, test::kEnter}, ScreenId::kExit},  // before Configuration comes Exit
      {{test::kLeft, test::kRight, test::kEnter},
       ScreenId::kSiteInfo},  // after Exit, Configuration
      {{left, test::kEnter}, ScreenId::kExit},
      {{right, right, right, right, right, test::kEnter}, ScreenId::kNodeSetup},
      {{"k", "m", test::kEscape, "x", test::kUp, test::kEnter}, ScreenId::kSiteInfo},
      {{keytext::Extended(scan::kF1), test::kRight, test::kEnter}, ScreenId::kNodeSetup},
  };
  for (const auto& c : cases) {
    Headless h;
    RecordFiles files;
    Program program{h.console, files, {}};
    for (const Text& k : c.keys) h.keyboard.Type(k);
    EXPECT_EQ(MainScreen(program), c.next);
    // Nothing may be left over: the screen has to take ignored keys out of the queue as well, and
    // must not return before the final Enter.
    EXPECT_EQ(h.keyboard.Waiting(), 0u);
  }
}

TEST(MainScreen, NoticeAnimatesOnRow18AndOtherKeysRestartIt) {
  Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  // Must be set before MainScreen runs, or the frames examined below would not be there.
  h.display.record_frames = true;
  h.keyboard.Queue(KeyEvent{'z', 0}, 200ms);
  h.keyboard.Queue(KeyEvent{key::kEnter, 0}, 400ms);
  EXPECT_EQ(MainScreen(program), ScreenId::kSiteInfo);
  const Grid& g = h.console.grid();
  EXPECT_EQ(RowGlyphs(g, 18, 10, 71), kMakerNotice);
  // After Enter the notice stands in one colour, with no lit characters left from the sweep.
  EXPECT_TRUE(AllAttr(g, 18, 10, 71, AttributeOf(colour::kLightMagenta, colour::kBlue)));
  EXPECT_EQ(RowGlyphs(g, 18, 1, 9), Repeat("░", 9));
  EXPECT_EQ(RowGlyphs(g, 18, 72, 80), Repeat("░", 9));
  // The first frame lights the notice's first three characters.
  EXPECT_TRUE(
      AllAttr(h.display.frames[0], 18, 10, 12, AttributeOf(colour::kLightCyan, colour::kBlue)));
  // The other 59 characters of the notice are still in its resting colour.
  EXPECT_TRUE(
      AllAttr(h.display.frames[0], 18, 13, 71, AttributeOf(colour::kLightMagenta, colour::kBlue)));
  // After "z" the sweep starts again from the left.
  const auto restart = std::find_if(h.display.frame_times.begin(), h.display.frame_times.end(),
                                    [](Duration t) { return t >= 240ms; });
  // An assertion that stops the test, because the index computed next would otherwise point past
  // the recorded frames.
  ASSERT_NE(restart, h.display.frame_times.end());
  // Frames and their times are recorded side by side, so a position in one list serves for the
  // other.
  const std::size_t first_after = static_cast<std::size_t>(restart - h.display.frame_times.begin());
  EXPECT_TRUE(AllAttr(h.display.frames[first_after], 18, 10, 12,
                      AttributeOf(colour::kLightCyan, colour::kBlue)));
}

}  // namespace
}  // namespace dacfg
