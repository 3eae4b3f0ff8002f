// SPDX-License-Identifier: MIT
// What the robustness tests look at: the terminal types they run under,
// snapshots of the screen, and the bytes the program sends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "support/counted_text.hpp"
#include "support/repeat.hpp"

namespace dacfg::e2e::robust {

using Clock = std::chrono::steady_clock;
using test::Counted;

// Seven fields of 42 bytes each make a record, 7 * 42 = 294. ExpectWholeNodeFile cuts the file by
// the same numbers, so they must change together.
inline constexpr std::size_t kNodeRecord = 294;  // bytes of a "Node.cfg" record

// False when infocmp finds no entry, but also when it cannot be run, since the shell then ends
// with a non-zero status too.
inline bool TerminfoKnows(const std::string& term) {
  return std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0;
}

// The string of a terminfo capability, as the terminal type sends it.
inline std::string TerminfoString(const std::string& term, const std::string& cap) {
  // Stays empty when popen fails or tput prints nothing; Drive reports an empty key sequence as a
  // failure.
  std::string out;
  FILE* p = ::popen(("tput -T " + term + " " + cap + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[256];
  // The count from fread says how much of the buffer is valid, so a string longer than 256 bytes
  // is joined from several reads.
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// LC_ALL overrides LANG and the single LC_ variables, so it alone decides whether the program sees
// a UTF-8 locale.
inline std::vector<std::string> Env(const std::string& term, bool utf8) {
  const std::string locale = utf8 ? "C.UTF-8" : "C";
  return {"TERM=" + term, "LANG=" + locale, "LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
}

// ---------------------------------------------------------------------------
// Screens and output.

using test::Repeat;

struct Snapshot {
  std::vector<Cell> cells;  // 25 x 80, row by row
  const Cell& at(int row, int column) const {
    // Rows and columns count from 1: at(1, 1) is index 0, at(2, 1) is 80 and at(25, 80) is 1999.
    // Callers must stay within 25 x 80.
    const int index = (row - 1) * 80 + (column - 1);
    return cells[static_cast<std::size_t>(index)];
  }
};

inline Snapshot Take(const PtyHarness& term) {
  Snapshot s;
  // The rows must be the outer loop, because Snapshot::at computes its index from this order.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) s.cells.push_back(term.CellAt(r, c));
  }
  return s;
}

// Joins glyphs of varying byte length: a row of 80 "─" gives 240 bytes. Compare the result whole;
// a byte offset in it is not a column.
inline std::string RowOf(const Snapshot& s, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c) out += s.at(row, c).glyph;
  return out;
}

inline bool SameCell(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
         a.blink == b.blink && a.reverse == b.reverse;
}

// Cell-by-cell differences, row 18 (the animated notice) left out.
inline std::string Differences(const Snapshot& want, const Snapshot& got) {
  // An empty result means that the compared cells are all the same, which is what callers test
  // for.
  std::ostringstream out;
  int shown = 0;
  for (int r = 1; r <= 25; ++r) {
    if (r == 18) continue;
    for (int c = 1; c <= 80; ++c) {
      const Cell& a = want.at(r, c);
      const Cell& b = got.at(r, c);
      if (SameCell(a, b)) continue;
      // Twelve cells are listed; the thirteenth difference ends the search with "...".
      if (++shown > 12) return out.str() + "...\n";
      out << "(" << r << "," << c << "): \"" << a.glyph << "\" " << a.fg << "/" << a.bg
          << (a.bold ? " bold" : "") << " became \"" << b.glyph << "\" " << b.fg << "/" << b.bg
          << (b.bold ? " bold" : "") << "\n";
    }
  }
  return out.str();
}

inline bool IsAscii(const std::string& glyph) {
  return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
}

// A glyph that shows something: not blank, not a replacement.
inline bool Drawn(std::string_view glyph) {
  return !glyph.empty() && glyph != " " && glyph != "?" && glyph != "_";
}

// U+2500..U+259F: box drawing, blocks and shades.
inline bool IsBoxOrBlock(const std::string& glyph) {
  return glyph.size() == 3 && static_cast<unsigned char>(glyph[0]) == 0xE2 &&
         (static_cast<unsigned char>(glyph[1]) == 0x94 ||
          static_cast<unsigned char>(glyph[1]) == 0x95 ||
          static_cast<unsigned char>(glyph[1]) == 0x96);
}

// Why `raw` is not clean UTF-8 free of C1 controls (U+0080..U+009F), or empty.
inline std::string C1OrBadUtf8(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const auto b = static_cast<unsigned char>(raw[i]);
    // The leading one bits of the first byte give the length. A continuation byte (0x80 to 0xBF)
    // cannot start a character and gets 0.
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    // The second test also catches a character cut off at the end, and keeps raw[i + k] below
    // within the data.
    if (len == 0 || i + len > raw.size()) {
      return "a byte 0x" + std::to_string(b) + " that starts no UTF-8 character at " +
             std::to_string(i);
    }
    // Masks off the length bits: 0x1F, 0x0F or 0x07 remain for 2, 3 or 4 bytes. For C2 9B this
    // gives 2, then (2 << 6) | 0x1B = 0x9B, a C1 control.
    std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(raw[i + k]);
      if ((c & 0xC0) != 0x80) return "a broken UTF-8 character at " + std::to_string(i);
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x80 && cp <= 0x9F)
      return "the C1 control U+00" + std::to_string(cp) + " at " + std::to_string(i);
    i += len;
  }
  return std::string();
}

// The control strings a terminal acts on that the program never needs:
// OSC (title, clipboard, ...), DCS, APC, PM, SOS.
inline void ExpectNoControlStrings(std::string_view raw, bool utf8) {
  for (const char* intro : {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b\x07"}) {
    const std::size_t at = raw.find(intro);
    // The message is built only on a failure, so substr is not reached with npos.
    EXPECT_EQ(at, std::string_view::npos)
        << "the output holds ESC " << intro[1] << " at byte " << at << ": "
        << ::testing::PrintToString(std::string(raw.substr(at == 0 ? 0 : at - 1, 40)));
  }
  // In UTF-8 the bytes 0x80 to 0x9F also occur inside ordinary characters, so the output has to be
  // decoded. In the C locale any byte from 0x80 up is wrong, which covers the C1 controls as well.
  if (utf8) {
    EXPECT_EQ(C1OrBadUtf8(raw), "") << "the output holds a C1 control or a stray high byte";
  } else {
    const auto* const high = std::find_if(
        raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(high, raw.end()) << "byte " << (high - raw.begin()) << " of the output is not ASCII";
  }
}

}  // namespace dacfg::e2e::robust
