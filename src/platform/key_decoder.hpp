// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends for keys into PC key events.
//
// Understands the sequences of xterm and its kin (CSI and SS3 forms, with
// xterm's modifier parameter), of the Linux console and PuTTY (ESC [ [ A for
// F1, ESC [ 1 ~ for Home), rxvt (ESC [ 7 ~), and any extra sequences the
// terminal database lists. Every byte is kept with the time it arrived, and
// an Escape is judged by those times, not by what waits beside it: only the
// bytes that arrived within the Escape wait (kEscapeDelay unless the ESCDELAY
// environment variable says otherwise) after the Escape byte can make a key
// with it. Escape followed so by a letter, a digit or a control key is Alt
// plus that key; an Escape that no such byte followed is the Escape key,
// however long it waited in the input beside the keys typed after it. A
// sequence that is not understood is swallowed whole, so its bytes never
// arrive as typed characters.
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
#include <utility>
#include <vector>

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

  // One read from the terminal, its bytes arrived at time now (any monotonic
  // origin; never earlier than the previous read's).
  // continued: the read was cut short by the reader and the terminal's
  // input goes on in the next one, as one read (a CR at its end and an LF
  // at the start of the next are one Enter).
  void Feed(std::string_view bytes, Duration now, bool continued = false);
  // The next complete key, if any, at time now. An Escape that waited the
  // Escape wait since its arrival, or that later bytes followed, completes as
  // the Escape key.
  std::optional<KeyEvent> Next(Duration now);
  // How long until the pending bytes complete by time (the Escape wait of the
  // first of them runs out); nothing when none are pending.
  std::optional<Duration> TimeUntilComplete(Duration now) const;
  bool HasPendingBytes() const { return start_ < buffer_.size(); }
  // The bytes fed and not yet decoded.
  std::size_t PendingBytes() const { return buffer_.size() - start_; }
  // Forgets every byte not yet decoded.
  void Clear();
  // Overwrites the bytes already decoded with zeros (a password's keys),
  // keeping those not yet decoded.
  void WipeDecoded();
  // From now on an LF or NUL right after a CR belongs to that Enter, as in
  // telnet's line ends, whichever read it comes in.
  void JoinTelnetLineEnds() { telnet_line_ends_ = true; }
  // From now on ESC [ rows ; columns R is a cursor position report, the
  // answer to a size question, and no key (a BBS terminal sends F3 as ESC O R).
  void ReadCursorReports() { reports_ = true; }
  // The last report decoded since the previous call, if any.
  std::optional<std::pair<int, int>> TakeCursorReport() {
    if (!has_report_) return std::nullopt;
    has_report_ = false;
    return std::make_pair(report_rows_, report_columns_);
  }

 private:
  enum class Match { kNone, kPartial, kComplete };
  struct Parsed {
    Match match = Match::kNone;
    std::size_t length = 0;
    std::optional<KeyEvent> key;  // empty with kComplete: swallowed
    bool too_long = false;        // a sequence too long for a key: skip the rest
  };
  std::string_view Pending() const { return std::string_view(buffer_).substr(start_); }
  // Steps over n decoded bytes.
  void Advance(std::size_t n);
  // When the byte at start_ arrived.
  Duration FirstArrival() const { return arrivals_[arrival_index_].time; }
  // The end (an index into buffer_) of the bytes from start_ on that arrived
  // before deadline, looking no further than limit bytes.
  std::size_t ArrivedBefore(Duration deadline, std::size_t limit) const;
  Parsed ParseEscape(std::string_view in) const;
  static Parsed ParseUtf8(std::string_view in);

  bool utf8_;
  Duration escape_delay_;
  std::string buffer_;
  std::size_t start_ = 0;      // buffer_[start_..] is not decoded yet
  bool skipping_ = false;      // inside a sequence too long to be a key
  bool cr_continues_ = false;  // the last read ended in a CR and was cut short
  // The reads, each the index into buffer_ of its first byte and its
  // arrival time; arrivals_[arrival_index_] holds buffer_[start_].
  struct Arrival {
    std::size_t offset;
    Duration time;
  };
  std::vector<Arrival> arrivals_;
  std::size_t arrival_index_ = 0;
  std::map<std::string, KeyEvent, std::less<>> extra_;
  bool telnet_line_ends_ = false;
  bool reports_ = false;
  // Kept as plain members: GCC 12 misreads a moved-from optional pair as
  // uninitialized at -O2.
  bool has_report_ = false;
  int report_rows_ = 0;
  int report_columns_ = 0;
};

}  // namespace dacfg
