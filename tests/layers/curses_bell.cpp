// SPDX-License-Identifier: MIT
// Planted at the end of a file of the screens: curses, which only the
// terminal layer may use, and a call into it.
#include <curses.h>

[[maybe_unused]] static int PlantedBell() { return beep(); }
