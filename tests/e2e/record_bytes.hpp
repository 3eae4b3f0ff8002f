// The bytes of the program's records, for fixtures and expected files.
#pragma once

#include <cstddef>
#include <string>

namespace dacfg::e2e {

// A counted text: the 16-bit little-endian length, then the blank-filled area.
inline std::string Counted(const std::string& text, std::size_t width) {
  std::string out;
  out += static_cast<char>(text.size() & 0xFF);
  out += static_cast<char>(text.size() >> 8);
  out += text + std::string(width - text.size(), ' ');
  return out;
}

}  // namespace dacfg::e2e
