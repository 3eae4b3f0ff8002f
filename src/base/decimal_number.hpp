// SPDX-License-Identifier: MIT
// Whole numbers written in decimal digits, as both programs read them from
// outside: the command lines and the drop file.
#pragma once

#include <optional>
#include <string_view>

namespace dacfg {

// The value of `text` when it is one or more of the digits 0 to 9 (no sign,
// no blank) and at most `most` (0 or more); nothing otherwise.
inline std::optional<long> DecimalNumber(std::string_view text, long most) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // value * 10 + digit, where it stays within most (and so within a long).
    if (value > most / 10 || value * 10 > most - digit) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace dacfg
