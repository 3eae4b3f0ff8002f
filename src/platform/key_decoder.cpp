// SPDX-License-Identifier: MIT
#include "platform/key_decoder.hpp"

#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/cp437.hpp"
#include "console/pc_keys.hpp"
#include "platform/ansi_bbs.hpp"

namespace dacfg {

namespace {

constexpr std::uint8_t kEsc = key::kEscape;

// No key sequence is longer; a run of parameter bytes beyond it is no key.
constexpr std::size_t kMaxSequence = 32;
// The decoded front of the buffer is dropped once it is this long and the
// larger part of the buffer.
constexpr std::size_t kCompactFrom = 4096;

KeyEvent Extended(std::uint8_t scan) { return KeyEvent{0, scan}; }
KeyEvent Character(std::uint8_t code) { return KeyEvent{code, 0}; }

// Scan code of a letter key, for Alt plus a letter.
std::uint8_t LetterScan(char c) {
  static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  const char lower = static_cast<char>(c | 0x20);
  for (std::size_t i = 0; i < sizeof kRows - 1; ++i) {
    if (kRows[i] == lower) return static_cast<std::uint8_t>(scan::kAltQ + i);
  }
  return 0;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};
Mods ModsOf(int param) {
  Mods m;
  if (param < 2) return m;
  const int bits = param - 1;
  m.shift = (bits & 1) != 0;
  m.alt = (bits & (2 | 8)) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

// Function key n (1..12) with modifiers; Alt takes precedence over Ctrl over
// Shift, as on the PC keyboard.
KeyEvent FunctionKey(int n, Mods m) {
  if (n <= 10) {
    const int base = m.alt     ? scan::kAltF1
                     : m.ctrl  ? scan::kCtrlF1
                     : m.shift ? scan::kShiftF1
                               : scan::kF1;
    return Extended(static_cast<std::uint8_t>(base + n - 1));
  }
  const int base = m.alt     ? scan::kAltF11
                   : m.ctrl  ? scan::kCtrlF11
                   : m.shift ? scan::kShiftF11
                             : scan::kF11;
  return Extended(static_cast<std::uint8_t>(base + n - 11));
}

// Alt with Tab, Enter, Backspace: the PC keyboard's extended codes; Alt with
// another control key gives nothing. All lie outside the key table.
std::optional<KeyEvent> AltControl(std::uint8_t b) {
  constexpr std::uint8_t kAltTab = 165;       // Alt+Tab
  constexpr std::uint8_t kAltEnter = 28;      // the Enter key's scan code
  constexpr std::uint8_t kAltBackspace = 14;  // the Backspace key's scan code
  switch (b) {
    case key::kTab:
      return Extended(kAltTab);
    case key::kEnter:
      return Extended(kAltEnter);
    case key::kBackspace:
    case key::kDelete:
      return Extended(kAltBackspace);
    default:
      return std::nullopt;
  }
}

enum class Nav { kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete };

// Cursor and editing keys with modifiers: plain and Shift give the key,
// Ctrl gives the PC's Ctrl codes, Alt the PC's Alt codes (outside the key
// table, so they are discarded).
KeyEvent NavKey(Nav k, Mods m) {
  struct Codes {
    std::uint8_t plain, ctrl, alt;
  };
  static constexpr std::array<Codes, 10> kCodes = {{
      {scan::kUp, scan::kCtrlUp, scan::kAltUp},
      {scan::kDown, scan::kCtrlDown, scan::kAltDown},
      {scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
      {scan::kRight, scan::kCtrlRight, scan::kAltRight},
      {scan::kHome, scan::kCtrlHome, scan::kAltHome},
      {scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
      {scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
      {scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
      {scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
      {scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
  }};
  const Codes& c = kCodes[static_cast<std::size_t>(k)];
  return Extended(m.alt ? c.alt : m.ctrl ? c.ctrl : c.plain);
}

std::optional<Nav> NavOfFinal(char f) {
  switch (f) {
    case 'A':
      return Nav::kUp;
    case 'B':
      return Nav::kDown;
    case 'C':
      return Nav::kRight;
    case 'D':
      return Nav::kLeft;
    case 'H':
      return Nav::kHome;
    case 'F':
      return Nav::kEnd;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ (and rxvt's ^ $ @ endings): the key of each parameter n, with the
// modifier it implies. The Linux console sends Shift+F1 to F8 as F13 to F20.
struct TildeKey {
  int param;
  std::optional<Nav> nav;  // a cursor or editing key, else function key fn
  int fn;
  bool shift;
};
constexpr std::array<TildeKey, 28> kTildeKeys = {{
    {1, Nav::kHome, 0, false},     {2, Nav::kInsert, 0, false},   {3, Nav::kDelete, 0, false},
    {4, Nav::kEnd, 0, false},      {5, Nav::kPageUp, 0, false},   {6, Nav::kPageDown, 0, false},
    {7, Nav::kHome, 0, false},     {8, Nav::kEnd, 0, false},  // rxvt
    {11, std::nullopt, 1, false},  {12, std::nullopt, 2, false},  {13, std::nullopt, 3, false},
    {14, std::nullopt, 4, false},  {15, std::nullopt, 5, false},  {17, std::nullopt, 6, false},
    {18, std::nullopt, 7, false},  {19, std::nullopt, 8, false},  {20, std::nullopt, 9, false},
    {21, std::nullopt, 10, false}, {23, std::nullopt, 11, false}, {24, std::nullopt, 12, false},
    {25, std::nullopt, 1, true},   {26, std::nullopt, 2, true},  // F13, F14
    {28, std::nullopt, 3, true},   {29, std::nullopt, 4, true},  // F15, F16
    {31, std::nullopt, 5, true},   {32, std::nullopt, 6, true},  // F17, F18
    {33, std::nullopt, 7, true},   {34, std::nullopt, 8, true},  // F19, F20
}};

std::optional<KeyEvent> TildeKeyOf(int param, Mods m) {
  for (const TildeKey& t : kTildeKeys) {
    if (t.param != param) continue;
    Mods mods = m;
    mods.shift = mods.shift || t.shift;
    return t.nav ? NavKey(*t.nav, mods) : FunctionKey(t.fn, mods);
  }
  return std::nullopt;
}

std::vector<int> Params(std::string_view s) {
  std::vector<int> out;
  int value = -1;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 10000) value = 10000;
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  return out;
}

struct Parse {
  bool partial = false;
  std::size_t length = 0;
  std::optional<KeyEvent> key;
  bool too_long = false;  // the sequence goes on past length: skip the rest
};

Parse Partial() { return {true, 0, std::nullopt}; }
Parse Complete(std::size_t length, std::optional<KeyEvent> key) { return {false, length, key}; }

// in starts with ESC [.
Parse ParseCsi(std::string_view in) {
  if (in.size() < 3) return Partial();
  if (in[2] == '[') {  // Linux console: ESC [ [ A .. E for F1 .. F5
    if (in.size() < 4) return Partial();
    const char f = in[3];
    if (f >= 'A' && f <= 'E') return Complete(4, FunctionKey(f - 'A' + 1, {}));
    return Complete(4, std::nullopt);
  }
  std::size_t i = 2;
  const auto in_range = [&](std::uint8_t lo, std::uint8_t hi) {
    return i < in.size() && static_cast<std::uint8_t>(in[i]) >= lo &&
           static_cast<std::uint8_t>(in[i]) <= hi;
  };
  // rxvt ends a Shift key with '$' (ESC [ 2 $), a byte that otherwise is
  // part of a sequence's body: after a number it ends the key.
  bool digits = true;
  while (in_range(0x20, 0x3F) && i < kMaxSequence) {
    if (in[i] == '$' && digits && i > 2) break;
    digits = digits && in[i] >= '0' && in[i] <= '9';
    ++i;
  }
  const bool shift_end = i < in.size() && in[i] == '$';
  while (!shift_end && in_range(0x20, 0x2F) && i < kMaxSequence) ++i;
  if (i >= kMaxSequence) return {false, i, std::nullopt, true};  // no key is this long
  if (i >= in.size()) return Partial();
  const auto final_byte = static_cast<std::uint8_t>(in[i]);
  const std::size_t length = i + 1;
  if (!shift_end && (final_byte < 0x40 || final_byte > 0x7E)) {
    // Not a well-formed sequence: swallow what came so far.
    return Complete(i, std::nullopt);
  }
  const std::string_view body = in.substr(2, i - 2);
  if (!body.empty() && (body[0] == '<' || body[0] == '>' || body[0] == '?' || body[0] == '=')) {
    return Complete(length, std::nullopt);  // reports, mouse: not keys
  }
  const std::vector<int> p = Params(body);
  const auto param = [&](std::size_t n, int fallback) {
    return n < p.size() && p[n] >= 0 ? p[n] : fallback;
  };
  const Mods mods = ModsOf(param(1, 1));
  const char f = static_cast<char>(final_byte);
  if (const auto nav = NavOfFinal(f)) return Complete(length, NavKey(*nav, mods));
  if (f >= 'P' && f <= 'S') return Complete(length, FunctionKey(f - 'P' + 1, mods));
  if (f == 'Z') return Complete(length, Extended(scan::kShiftTab));
  if (f == '~' || f == '^' || f == '$' || f == '@') {
    Mods m = mods;
    if (f == '^') m.ctrl = true;  // rxvt
    if (f == '$') m.shift = true;
    return Complete(length, TildeKeyOf(param(0, 0), m));
  }
  return Complete(length, std::nullopt);
}

// in starts with ESC O; an optional modifier digit may come first.
Parse ParseSs3(std::string_view in) {
  std::size_t i = 2;
  int mod = 1;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9' && i < kMaxSequence) {
    mod = in[i] - '0';
    ++i;
  }
  if (i >= kMaxSequence) return {false, i, std::nullopt, true};
  if (i >= in.size()) return Partial();
  const char f = in[i];
  const std::size_t length = i + 1;
  const Mods mods = ModsOf(mod);
  if (const auto nav = NavOfFinal(f)) return Complete(length, NavKey(*nav, mods));
  if (f >= 'P' && f <= 'S') return Complete(length, FunctionKey(f - 'P' + 1, mods));
  if (f == 'M') return Complete(length, Character(key::kEnter));  // keypad Enter
  if (f >= 'j' && f <= 'y') {  // keypad in application mode: * + , - . / 0..9
    static constexpr char kPad[] = "*+,-./0123456789";
    return Complete(length, Character(static_cast<std::uint8_t>(kPad[f - 'j'])));
  }
  return Complete(length, std::nullopt);
}

std::optional<KeyEvent> PlainByte(std::uint8_t b) {
  switch (b) {
    case key::kDelete:
    case key::kBackspace:
      return Character(key::kBackspace);
    case 0x00:
      return std::nullopt;  // Ctrl+Space / Ctrl+@: no PC key text
    default:
      return Character(b);  // CR is Enter, LF Ctrl+J
  }
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, Duration escape_delay)
    : utf8_(utf8), escape_delay_(escape_delay) {}

void KeyDecoder::AddSequence(std::string sequence, KeyEvent key) {
  if (sequence.size() >= 2 && sequence.size() <= kMaxSequence &&
      static_cast<std::uint8_t>(sequence[0]) == kEsc) {
    extra_[std::move(sequence)] = key;
  }
}

void KeyDecoder::Clear() {
  buffer_.clear();
  start_ = 0;
  arrivals_.clear();
  arrival_index_ = 0;
  skipping_ = false;
  cr_continues_ = false;
}

void KeyDecoder::WipeDecoded() {
  explicit_bzero(buffer_.data(), start_);
  // What compacting and clearing left past the end, in the room kept.
  const std::size_t size = buffer_.size();
  buffer_.resize(buffer_.capacity(), '\0');
  buffer_.resize(size);
}

void KeyDecoder::Advance(std::size_t n) {
  start_ += n;
  while (arrival_index_ + 1 < arrivals_.size() && arrivals_[arrival_index_ + 1].offset <= start_) {
    ++arrival_index_;
  }
}

std::size_t KeyDecoder::ArrivedBefore(Duration deadline, std::size_t limit) const {
  const std::size_t end = std::min(buffer_.size(), start_ + limit);
  for (std::size_t i = arrival_index_ + 1; i < arrivals_.size(); ++i) {
    if (arrivals_[i].offset >= end) break;
    if (arrivals_[i].time >= deadline) return arrivals_[i].offset;
  }
  return end;
}

void KeyDecoder::Feed(std::string_view bytes, Duration now, bool continued) {
  if (bytes.empty()) return;
  const bool lf_after_cr = cr_continues_ && bytes[0] == '\n';
  cr_continues_ = (continued || telnet_line_ends_) && bytes.back() == '\r';
  if (lf_after_cr) bytes.remove_prefix(1);
  if (bytes.empty()) return;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
    arrivals_.clear();
    arrival_index_ = 0;
  } else if (start_ >= kCompactFrom && 2 * start_ >= buffer_.size()) {
    buffer_.erase(0, start_);  // each byte is moved at most once per doubling
    arrivals_.erase(arrivals_.begin(),
                    arrivals_.begin() + static_cast<std::ptrdiff_t>(arrival_index_));
    arrivals_.front().offset = start_;
    for (Arrival& a : arrivals_) a.offset -= start_;
    start_ = 0;
    arrival_index_ = 0;
  }
  const std::size_t first = buffer_.size();
  // CR LF within one read is Enter from a terminal in newline mode: the LF
  // goes. An LF on its own is Ctrl+J.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r') continue;
    buffer_.push_back(bytes[i]);
  }
  if (arrivals_.empty() || arrivals_.back().time != now) arrivals_.push_back({first, now});
}

std::optional<Duration> KeyDecoder::TimeUntilComplete(Duration now) const {
  if (!HasPendingBytes()) return std::nullopt;
  const Duration due = FirstArrival() + escape_delay_;
  return due > now ? due - now : Duration::zero();
}

KeyDecoder::Parsed KeyDecoder::ParseUtf8(std::string_view in) {
  const Utf8Char c = DecodeUtf8(in);
  switch (c.kind) {
    case Utf8Char::Kind::kIncomplete:
      return {Match::kPartial, 0, std::nullopt};
    case Utf8Char::Kind::kInvalid:
      // A stray continuation byte, or a lead byte whose sequence breaks off
      // (the byte that broke it is the next key), is a key of its own.
      return {Match::kComplete, c.length, std::nullopt};
    case Utf8Char::Kind::kCharacter:
      break;
  }
  const std::optional<std::uint8_t> byte = Cp437ByteOfCodePoint(c.code_point);
  return {Match::kComplete, c.length, byte ? std::optional(Character(*byte)) : std::nullopt};
}

KeyDecoder::Parsed KeyDecoder::ParseEscape(std::string_view in) const {
  // Sequences from the terminal database first: longest complete match.
  bool partial = false;
  for (const auto& [seq, key] : extra_) {
    if (in.substr(0, seq.size()) == seq) return {Match::kComplete, seq.size(), key};
    if (seq.size() > in.size() && std::string_view(seq).substr(0, in.size()) == in) {
      partial = true;
    }
  }
  if (in.size() == 1) return {Match::kPartial, 0, std::nullopt};
  const auto second = static_cast<std::uint8_t>(in[1]);
  Parse p;
  if (second == '[') {
    p = ParseCsi(in);
  } else if (second == 'O') {
    p = ParseSs3(in);
  } else if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
    p = Complete(2, Extended(LetterScan(static_cast<char>(second))));
  } else if (second >= '1' && second <= '9') {
    p = Complete(2, Extended(static_cast<std::uint8_t>(scan::kAlt1 + second - '1')));
  } else if (second == '0') {
    p = Complete(2, Extended(scan::kAlt1 + 9));
  } else if (second == '-') {
    p = Complete(2, Extended(scan::kAlt1 + 10));
  } else if (second == '=') {
    p = Complete(2, Extended(scan::kAltEquals));
  } else if (second == kEsc) {
    p = Complete(1, Character(key::kEscape));  // Escape, then whatever follows
  } else if (second < 0x20 || second == key::kDelete) {
    // Alt with a control key: one key, outside the key table.
    p = Complete(2, AltControl(second));
  } else {
    p = Complete(2, std::nullopt);  // Alt plus punctuation: no key text
  }
  if (p.partial) return {Match::kPartial, 0, std::nullopt};
  if (partial && !p.key.has_value()) return {Match::kPartial, 0, std::nullopt};
  return {Match::kComplete, p.length, p.key, p.too_long};
}

std::optional<KeyEvent> KeyDecoder::Next(Duration now) {
  while (HasPendingBytes()) {
    const std::string_view in = Pending();
    const auto first = static_cast<std::uint8_t>(in[0]);
    if (skipping_) {
      // The rest of a sequence too long to be a key, up to its final byte.
      if (first < 0x20 || first > 0x7E) {
        skipping_ = false;
      } else {
        Advance(1);
        skipping_ = first < 0x40;
        continue;
      }
    }
    const Duration due = FirstArrival() + escape_delay_;
    // An Escape makes a key only with the bytes that arrived within the
    // Escape wait after it (no key is longer than kMaxSequence bytes).
    const std::size_t seen =
        first == kEsc ? ArrivedBefore(due, kMaxSequence + 1) - start_ : in.size();
    Parsed parsed;
    if (first == kEsc) {
      parsed = ParseEscape(in.substr(0, seen));
    } else if (first >= 0x80 && utf8_) {
      parsed = ParseUtf8(in);
    } else {
      parsed = {Match::kComplete, 1, PlainByte(first)};
    }
    if (parsed.match == Match::kPartial) {
      // Bytes that came after the Escape wait cannot complete it.
      const bool later_bytes = seen < in.size() && seen <= kMaxSequence;
      if (now < due && !later_bytes) return std::nullopt;
      // Timed out: a lone Escape is the Escape key, a lone ESC O is Alt+Shift+O;
      // the rest of an unfinished sequence is dropped, and the bytes that
      // came later are keys of their own.
      const bool lone_escape = first == kEsc && seen == 1;
      const bool alt_o = first == kEsc && seen == 2 && in[1] == 'O';
      if (later_bytes) {
        Advance(seen);
      } else {
        Clear();
      }
      if (lone_escape) return Character(key::kEscape);
      if (alt_o) return Extended(LetterScan('O'));
      continue;
    }
    if (reports_ && first == kEsc && parsed.length > 3 && in[1] == '[' &&
        in[parsed.length - 1] == 'R') {
      if (auto report = ParseCursorReport(in.substr(2, parsed.length - 3))) {
        has_report_ = true;
        report_rows_ = report->first;
        report_columns_ = report->second;
        parsed.key.reset();
      }
    }
    Advance(parsed.length);
    skipping_ = parsed.too_long;
    if (parsed.key) return parsed.key;
  }
  return std::nullopt;
}

}  // namespace dacfg
