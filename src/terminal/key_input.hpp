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

// The time on the monotonic clock the decoder's arrivals are stamped with.
Duration MonotonicNow();

enum class InputState {
  kOpen,   // read what was there (maybe nothing)
  kEnded,  // end of input, a hang-up or a read error: no key will come
};

// Reads what fd holds now, without waiting, into decoder, while fewer than
// kInputBound bytes wait there to be decoded.
InputState ReadArrivedInput(int fd, KeyDecoder& decoder);

}  // namespace dacfg
