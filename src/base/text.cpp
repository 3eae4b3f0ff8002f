// SPDX-License-Identifier: MIT
#include "base/text.hpp"

#include <cmath>

#include "base/fatal_error.hpp"

namespace dacfg {

namespace {
void RequireNonNegative(int n) {
  if (n < 0) FatalError(ErrorCode::kIllegalFunctionCall);
}
void RequireByte(int code) {
  if (code < 0 || code > 255) FatalError(ErrorCode::kIllegalFunctionCall);
}
}  // namespace

// The cast relies on the text keeping to kMaxTextLength, which is the largest std::int16_t.
std::int16_t TextLength(const Text& t) { return static_cast<std::int16_t>(t.size()); }

Text Spaces(int n) {
  RequireNonNegative(n);
  return Text(static_cast<std::size_t>(n), ' ');
}

Text RepeatChar(int n, int code) {
  RequireNonNegative(n);
  RequireByte(code);
  return Text(static_cast<std::size_t>(n), static_cast<char>(code));
}

Text CharText(int code) {
  RequireByte(code);
  return Text(1, static_cast<char>(code));
}

Text LeftText(const Text& t, int n) {
  RequireNonNegative(n);
  return t.substr(0, static_cast<std::size_t>(n));
}

Text MidText(const Text& t, int start, int n) {
  if (start < 1) FatalError(ErrorCode::kIllegalFunctionCall);
  RequireNonNegative(n);
  const auto from = static_cast<std::size_t>(start - 1);
  // substr throws for a position beyond the end, so a start past the text is answered here: start
  // 5 in "ABC" gives an empty text.
  if (from >= t.size()) return Text();
  return t.substr(from, static_cast<std::size_t>(n));
}

Text UpperCase(const Text& t) {
  Text result = t;
  for (char& c : result) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
  }
  return result;
}

int ContainsText(const Text& t, const Text& needle) {
  // An empty t gives 0 even for an empty needle, which find would report at position 1.
  if (t.empty()) return 0;
  const auto at = t.find(needle);
  return at == Text::npos ? 0 : static_cast<int>(at) + 1;
}

Text NumberText(std::int16_t v) {
  const std::string digits = std::to_string(static_cast<int>(v));
  return v >= 0 ? " " + digits : digits;
}

Text JoinTexts(std::initializer_list<std::string_view> texts) {
  std::size_t length = 0;
  for (const std::string_view t : texts) length += t.size();
  // Checked on the sum, before anything is allocated or copied.
  if (length > kMaxTextLength) FatalError(ErrorCode::kIllegalFunctionCall);
  Text result;
  result.reserve(length);
  for (const std::string_view t : texts) result += t;
  return result;
}

std::int16_t RoundToInteger(double x) {
  // nearbyint in the default rounding mode rounds halves to even.
  const double r = std::nearbyint(x);
  // Written so that a NaN overflows too.
  if (!(r >= -32768.0 && r <= 32767.0)) {  // NOLINT(readability-simplify-boolean-expr)
    FatalError(ErrorCode::kOverflow);
  }
  return static_cast<std::int16_t>(r);
}

}  // namespace dacfg
