// SPDX-License-Identifier: MIT
// Text made of one piece repeated, for expected rows ("─" 80 times).
#pragma once

#include <string>
#include <string_view>

namespace dacfg::test {

inline std::string Repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

}  // namespace dacfg::test
