// SPDX-License-Identifier: MIT
// Key bytes as they arrive: what an input descriptor holds is read at once
// into the key decoder, each read stamped with the time it came, so that the
// decoder judges Escape by arrival and not by what waits beside it. Used by
// every input of the program that carries keys.
#pragma once

#include <cstddef>

#include "console/console_io.hpp"
#include "terminal/key_decoder.hpp"

namespace dacfg {

// At most this many bytes read from an input wait to be decoded: the
// kernel's buffer holds the rest of a flood, and the program's memory stays
// the same whatever is typed or pasted.
inline constexpr std::size_t kInputBound = 4096;
// Input is looked for only while the decoder has room for at least this many
// more bytes, so that a flood is read in blocks rather than a byte or two for
// every key taken.
inline constexpr std::size_t kReadRoom = 1024;

inline bool HasRoomToRead(const KeyDecoder& decoder) {
  return decoder.PendingBytes() + kReadRoom <= kInputBound;
}

// The time on the monotonic clock the decoder's arrivals are stamped with.
Duration MonotonicNow();

enum class InputState {
  kOpen,   // read what was there (maybe nothing)
  kEnded,  // end of input, a hang-up or a read error: no key will come
};

// Reads what fd holds now, without waiting, into decoder, while it has room
// to read (HasRoomToRead); never more than kInputBound bytes wait there.
InputState ReadArrivedInput(int fd, KeyDecoder& decoder);

}  // namespace dacfg
