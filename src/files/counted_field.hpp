// SPDX-License-Identifier: MIT
// Reading the counted texts of the records without ending the program: the
// length word as it stands, and the value of a field that holds exactly what
// storing a text blank-filled with its own length gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "base/text.hpp"

namespace dacfg {

// The 16-bit signed little-endian length word at the start of a field.
inline std::int16_t CountedLength(std::span<const std::uint8_t> field) {
  return static_cast<std::int16_t>(field[0] | (field[1] << 8));
}

// The text bytes the length word counts, as a listing shows them: the first
// `length` of them, all of them for a length beyond the width or below 0.
inline Text CountedText(std::span<const std::uint8_t> field) {
  const std::int16_t length = CountedLength(field);
  const auto text = field.subspan(2);
  const std::size_t used =
      length < 0 ? text.size() : std::min(static_cast<std::size_t>(length), text.size());
  return Text(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
}

// A field that was never set: a length of 0 and only NUL text bytes, as a
// record that lies past the end of its file reads.
inline bool IsNeverSet(std::span<const std::uint8_t> field) {
  return std::ranges::all_of(field, [](std::uint8_t b) { return b == 0; });
}

// The first `length` text bytes when the length lies within the width and
// every text byte past it is a blank; nothing otherwise.
inline std::optional<Text> CountedFieldValue(std::span<const std::uint8_t> field) {
  const std::int16_t length = CountedLength(field);
  const auto text = field.subspan(2);
  if (length < 0 || static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  const auto used = static_cast<std::size_t>(length);
  for (std::size_t i = used; i < text.size(); ++i) {
    if (text[i] != ' ') return std::nullopt;
  }
  return Text(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace dacfg
