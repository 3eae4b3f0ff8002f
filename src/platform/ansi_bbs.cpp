// SPDX-License-Identifier: MIT
#include "platform/ansi_bbs.hpp"

#include <string>

#include "platform/charset.hpp"

namespace dacfg {

// Describes the terminal through fixed escape strings and three small functions that build cursor
// movements, while the two functions below cover what comes back from it: a key sequence and the
// cursor position report.
TerminalCaps AnsiBbsCaps() {
  TerminalCaps caps;
  caps.colours = 8;  // bright foregrounds are the bold attribute
  caps.sgr0 = "\x1b[0m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.ring = "\a";
  caps.clear = "\x1b[H\x1b[2J";
  caps.erase_line = "\x1b[K";
  // No cursor hiding: it is not part of the form.
  caps.show_cursor.clear();
  caps.hide_cursor.clear();
  for (int i = 0; i < 8; ++i) {
    const auto n = static_cast<std::size_t>(i);
    // For i = 3 this gives ESC[33m in entries 3 and 11; only the bold attribute tells the two
    // apart.
    caps.foreground[n] = "\x1b[3" + std::to_string(i) + "m";
    caps.foreground[n + 8] = caps.foreground[n];
    caps.background[n] = "\x1b[4" + std::to_string(i) + "m";
  }
  // Row and column count from 0 here but from 1 in the sequence: (0, 0) becomes ESC[1;1H.
  caps.move_to = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  caps.forward = [](int n) {
    return n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
  };
  caps.backward = [](int n) {
    return n == 1 ? std::string("\x1b[D") : "\x1b[" + std::to_string(n) + "D";
  };
  caps.pending_wrap = false;
  caps.wraps_at_once = true;
  caps.join_attributes = true;
  ApplyCharset(caps, Charset::kCp437);
  return caps;
}

std::vector<std::pair<std::string, KeyEvent>> AnsiBbsKeySequences() {
  return {{"\x1b[K", KeyEvent{0, 79}}};  // End
}

std::optional<std::pair<int, int>> ParseCursorReport(std::string_view parameters) {
  int values[2] = {0, 0};
  int n = 0;
  bool digit = false;
  for (const char c : parameters) {
    if (c >= '0' && c <= '9') {
      values[n] = values[n] * 10 + (c - '0');
      // Checked after each digit, so the value never exceeds 99999 and cannot overflow.
      if (values[n] > 9999) return std::nullopt;
      digit = true;
    } else if (c == ';' && n == 0 && digit) {
      n = 1;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  // "24;80" gives (24, 80), still counted from 1; "24", "24;" and "0;5" are refused.
  if (n != 1 || !digit || values[0] < 1 || values[1] < 1) return std::nullopt;
  return std::make_pair(values[0], values[1]);
}

}  // namespace dacfg
