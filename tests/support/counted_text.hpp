// SPDX-License-Identifier: MIT
// The bytes of the counted texts the record files hold, and of a whole
// site record, for fixtures and expected files. Header-only and free of the
// program's headers: every test may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dacfg::test {

// The length word (16 bits, little-endian; -1 is FF FF), then the text area
// exactly as given.
inline std::string CountedBytes(int length, std::string_view area) {
  const auto word = static_cast<std::uint16_t>(length);
  std::string out;
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
  out += area;
  return out;
}

// The counted text of `text` in an area of `width` bytes: its length, then
// the text blank-filled.
inline std::string Counted(std::string_view text, std::size_t width) {
  return CountedBytes(static_cast<int>(text.size()),
                      std::string(text) + std::string(width - text.size(), ' '));
}

// The 131 bytes of a site record (DA.CFG) holding these values: the BBS
// name, the SysOp's first and last names in 40 bytes each, the upload
// toggle in 3.
inline std::string SiteRecordBytes(std::string_view bbs, std::string_view first = "Mira",
                                   std::string_view last = "Osgun",
                                   std::string_view upload = "YES") {
  return Counted(bbs, 40) + Counted(first, 40) + Counted(last, 40) + Counted(upload, 3);
}

}  // namespace dacfg::test
