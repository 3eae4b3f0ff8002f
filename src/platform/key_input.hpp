// SPDX-License-Identifier: MIT
// Key bytes as they arrive: what an input descriptor holds is read at once
// into the key decoder, each read stamped with the time it came, so that the
// decoder judges Escape by arrival and not by what waits beside it. Used by
// every input of the program that carries keys.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console_io.hpp"
#include "platform/key_decoder.hpp"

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

// What stands between the bytes read and the key decoder on a connection
// that carries more than keys (telnet's commands): it appends the key bytes
// of raw to keys, keeping its state from one read to the next.
class InputFilter {
 public:
  virtual ~InputFilter() = default;
  virtual void Filter(std::string_view raw, std::string& keys) = 0;
};

// Reads one input descriptor into a key decoder.
//
// A read that stops at the bound leaves the rest of the input waiting in
// the kernel, and it is read only once the decoder has room again, maybe
// much later. Those bytes were there when the read stopped: the first read
// after it is stamped with the stopped read's time, so that a key whose
// bytes the bound cut in two is still one key (an arrow's Escape is not
// taken for the Escape key because its other bytes were read late).
class KeyInput {
 public:
  explicit KeyInput(int fd, std::function<Duration()> clock = MonotonicNow)
      : fd_(fd), clock_(std::move(clock)) {}

  // Reads what fd holds now, without waiting, into decoder, while it has
  // room to read (HasRoomToRead); never more than kInputBound bytes wait
  // there.
  InputState Read(KeyDecoder& decoder);
  int fd() const { return fd_; }
  // From now on every read goes through filter (which must outlive this).
  void SetFilter(InputFilter& filter) { filter_ = &filter; }

 private:
  int fd_;
  std::function<Duration()> clock_;
  InputFilter* filter_ = nullptr;
  std::string keys_;  // a filtered read, its room kept from one to the next
  // The time of the last read when it stopped at the bound with more to come.
  std::optional<Duration> stopped_at_;
};

}  // namespace dacfg
