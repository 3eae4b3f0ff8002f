// SPDX-License-Identifier: MIT
#include "base/decimal_number.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

namespace dacfg {
namespace {

// The whole text has to be digits: a sign, a blank on either side, a hex prefix or a trailing
// letter gives nullopt, so "1a" is not read as 1, and neither is empty text read as 0.
TEST(DecimalNumber, DigitsUpToTheBoundAndNothingElse) {
  const struct {
    std::string_view text;
    // Inclusive bound on the value, not on the count of digits: "007" passes under 9 because it is
    // 7, while 256 is refused under 255.
    long most;
    std::optional<long> value;
  } cases[] = {
      {"0", 9, 0},
      {"42", 100, 42},
      {"007", 9, 7},
      {"255", 255, 255},
      {"256", 255, std::nullopt},
      {"9", 5, std::nullopt},
      {"999999999", 999999999, 999999999},
      {"1000000000", 999999999, std::nullopt},
      // Past what a long holds: refused, not wrapped round.
      {"99999999999999999999", LONG_MAX, std::nullopt},
      {"", 9, std::nullopt},
      {"-1", 9, std::nullopt},
      {"+1", 9, std::nullopt},
      {" 1", 9, std::nullopt},
      {"1 ", 9, std::nullopt},
      {"1a", 99, std::nullopt},
      {"0x1", 99, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalNumber(c.text, c.most), c.value) << "'" << c.text << "' up to " << c.most;
  }
}

}  // namespace
}  // namespace dacfg
