// Turns the bytes a terminal sends for keys into PC key events.
//
// Understands the sequences of xterm and its kin (CSI and SS3 forms, with
// xterm's modifier parameter), of the Linux console and PuTTY (ESC [ [ A for
// F1, ESC [ 1 ~ for Home), rxvt (ESC [ 7 ~), and any extra sequences the
// terminal database lists. An Escape byte that is not followed by the rest of
// a sequence within the Escape wait (kEscapeDelay unless the ESCDELAY
// environment variable says otherwise) is the Escape key; Escape followed by
// a letter, a digit or a control key is Alt plus that key. A sequence that is
// not understood is swallowed whole, so its bytes never arrive as typed
// characters.
//
// Enter is CR. LF alone is Ctrl+J (character 10); a CR followed by LF in the
// same read, as a terminal in newline mode sends Enter, is one Enter.
//
// Under UTF-8 a character is one key, its code-page-437 byte (or nothing when
// the code page lacks it); a broken sequence (a lead byte without its
// continuation bytes) is one key of its own, discarded, and decoding goes on
// at the byte after the lead.
//
// Decoding takes time linear in the bytes fed: each key is read from an index
// into the buffer, which is compacted only when most of it is decoded.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_io.hpp"

namespace dacfg {

inline constexpr Duration kEscapeDelay = std::chrono::milliseconds(50);

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; characters are turned into their
  // code-page-437 byte, those without one are dropped.
  explicit KeyDecoder(bool utf8 = true, Duration escape_delay = kEscapeDelay);

  // Adds a sequence (from the terminal database) for a key.
  void AddSequence(std::string sequence, KeyEvent key);

  // One read from the terminal, at time now (any monotonic origin).
  // continued: the read was cut short by the reader and the terminal's
  // input goes on in the next one, as one read (a CR at its end and an LF
  // at the start of the next are one Enter).
  void Feed(std::string_view bytes, Duration now, bool continued = false);
  // The next complete key, if any. An Escape that waited the Escape wait since
  // its arrival completes as the Escape key.
  std::optional<KeyEvent> Next(Duration now);
  // How long until a pending Escape completes; nothing when none is pending.
  std::optional<Duration> TimeUntilComplete(Duration now) const;
  bool HasPendingBytes() const { return start_ < buffer_.size(); }
  // The bytes fed and not yet decoded.
  std::size_t PendingBytes() const { return buffer_.size() - start_; }
  // Forgets every byte not yet decoded.
  void Clear();

 private:
  enum class Match { kNone, kPartial, kComplete };
  struct Parsed {
    Match match = Match::kNone;
    std::size_t length = 0;
    std::optional<KeyEvent> key;  // empty with kComplete: swallowed
    bool too_long = false;        // a sequence too long for a key: skip the rest
  };
  std::string_view Pending() const { return std::string_view(buffer_).substr(start_); }
  Parsed ParseEscape(std::string_view in) const;
  static Parsed ParseUtf8(std::string_view in);

  bool utf8_;
  Duration escape_delay_;
  std::string buffer_;
  std::size_t start_ = 0;      // buffer_[start_..] is not decoded yet
  bool skipping_ = false;      // inside a sequence too long to be a key
  bool cr_continues_ = false;  // the last read ended in a CR and was cut short
  Duration escape_time_{};
  std::map<std::string, KeyEvent, std::less<>> extra_;
};

}  // namespace dacfg
