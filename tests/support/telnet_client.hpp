// SPDX-License-Identifier: MIT
// What a telnet client sends, for the tests of the door's telnet.
#pragma once

#include <initializer_list>
#include <string>

namespace dacfg::test {

// The bytes of the values, each 0 to 255.
inline std::string ByteString(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// What inetutils telnet sends on connecting, 36 bytes: DO SGA, WILL TTYPE,
// WILL NAWS, WILL TSPEED, WILL LFLOW, WILL LINEMODE, WILL NEW-ENVIRON,
// DO STATUS, WILL XDISPLOC, and its window size, 80 x 25.
inline const std::string kTelnetClientOpening = ByteString(
    {255, 253, 3,  255, 251, 24, 255, 251, 31, 255, 251, 32, 255, 251, 33, 255, 251, 34,
     255, 251, 39, 255, 253, 5,  255, 251, 35, 255, 250, 31, 0,   80,  0,  25,  255, 240});

}  // namespace dacfg::test
