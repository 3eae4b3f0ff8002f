// SPDX-License-Identifier: MIT
// The main screen as DrawMainScreen leaves it (no menu selected), in the
// golden screen form of support/screen_dump.hpp: the main screen's own test
// and the screens drawn over it (the save question) compare with it.
//
// The logo's letters lie within columns 5 to 76 in block glyphs only; small
// letters leave the band's first row free, capitals and tall ones use it.
#pragma once

#include <string_view>

namespace dacfg::test {

// Pictures the 80 by 25 screen as text: a row has a c line with its glyphs and an a line with one
// colour letter per cell, and the legend after row 25 turns the letters into colour pairs. It
// shows the state before a menu is highlighted: the bar on row 2 is light magenta on light grey,
// row 22 has no hint, and row 18 is plain shade without the notice that MainScreen animates there.
// Both lines of a row must change together: the title on row 15 takes columns 24 to 57 in its
// glyphs and in its letters.
inline constexpr std::string_view kDrawnMainScreen = R"(
01 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
02 c|  Configuration     Node Setup     Documentation                          Exit  |
   a|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|
03 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
04 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
05 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
06 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
07 c|░        ██   ██                      ██                 ██                    ░|
   a|cddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddc|
08 c|░        ██   ██   ▄▄▄▄   ▄▄▄▄▄    ▄▄▄██  ▄▄▄▄▄   ▄▄▄▄   ██  ▀▀  ▄▄  ▄▄        ░|
   a|cddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddc|
09 c|░        ▐█   █▌  ██  ██  ██  ██  ██  ██  ██  ▀  ██▄▄██  ██  ██   ▀██▀         ░|
   a|cddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddc|
10 c|░         ▀█▄█▀   ██  ██  ██  ██  ██  ██  ██     ██      ██  ██   ▄██▄         ░|
   a|cddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddc|
11 c|░          ▀▀▀     ▀▀▀▀   ▀▀  ▀▀   ▀▀▀▀▀  ▀▀      ▀▀▀▀   ▀▀  ▀▀  ▀▀  ▀▀        ░|
   a|cddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddc|
12 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
13 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
14 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
15 c|░░░░░░░░░░░░░░░░░░░░░░░ Dial-Atlas Configuration Utility ░░░░░░░░░░░░░░░░░░░░░░░|
   a|ccccccccccccccccccccccceeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeccccccccccccccccccccccc|
16 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
17 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
18 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
19 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
20 c|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░|
   a|cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc|
21 c|────────────────────────────────────────────────────────────────────────────────|
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
22 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
23 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
24 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
25 c|                                                                                |
   a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|
a: blue on black
b: light magenta on light grey
c: dark grey on black
d: light grey on red
e: white on blue
)";

}  // namespace dacfg::test
