#include "terminal/key_decoder.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "console/cp437.hpp"

namespace dacfg {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

KeyEvent Extended(std::uint8_t scan) { return KeyEvent{0, scan}; }

// Scan code of a letter key, for Alt plus a letter.
std::uint8_t LetterScan(char c) {
  static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  const char lower = static_cast<char>(c | 0x20);
  for (std::size_t i = 0; i < sizeof kRows - 1; ++i) {
    if (kRows[i] == lower) return static_cast<std::uint8_t>(16 + i);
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
    const int base = m.alt ? 104 : m.ctrl ? 94 : m.shift ? 84 : 59;
    return Extended(static_cast<std::uint8_t>(base + n - 1));
  }
  const int base = m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133;
  return Extended(static_cast<std::uint8_t>(base + n - 11));
}

// Alt with Tab, Enter, Backspace: the PC keyboard's extended codes; Alt with
// another control key gives nothing.
std::optional<KeyEvent> AltControl(std::uint8_t b) {
  switch (b) {
    case '\t':
      return Extended(165);
    case '\r':
      return Extended(28);
    case 0x08:
    case 0x7F:
      return Extended(14);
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
      {72, 141, 152},  // Up
      {80, 145, 160},  // Down
      {75, 115, 155},  // Left
      {77, 116, 157},  // Right
      {71, 119, 151},  // Home
      {79, 117, 159},  // End
      {73, 132, 153},  // Page Up
      {81, 118, 161},  // Page Down
      {82, 146, 162},  // Insert
      {83, 147, 163},  // Delete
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

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, Duration escape_delay)
    : utf8_(utf8), escape_delay_(escape_delay) {}

void KeyDecoder::AddSequence(std::string sequence, KeyEvent key) {
  if (sequence.size() >= 2 && static_cast<std::uint8_t>(sequence[0]) == kEsc) {
    extra_[std::move(sequence)] = key;
  }
}

void KeyDecoder::Feed(std::string_view bytes, Duration now) {
  if (bytes.empty()) return;
  // An Escape's delay runs from the arrival of the bytes that start it.
  if (buffer_.empty() || static_cast<std::uint8_t>(buffer_[0]) != kEsc) escape_time_ = now;
  // CR LF within one read is Enter from a terminal in newline mode: the LF
  // goes. An LF on its own is Ctrl+J.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r') continue;
    buffer_.push_back(bytes[i]);
  }
}

std::optional<Duration> KeyDecoder::TimeUntilComplete(Duration now) const {
  if (buffer_.empty()) return std::nullopt;
  const Duration due = escape_time_ + escape_delay_;
  return due > now ? due - now : Duration::zero();
}

std::optional<KeyEvent> KeyDecoder::PlainByte(std::uint8_t b) const {
  switch (b) {
    case 0x7F:
    case 0x08:
      return KeyEvent{8, 0};
    case '\r':
      return KeyEvent{13, 0};
    case 0x00:
      return std::nullopt;  // Ctrl+Space / Ctrl+@: no PC key text
    default:
      return KeyEvent{b, 0};
  }
}

KeyDecoder::Parsed KeyDecoder::ParseUtf8() const {
  const auto lead = static_cast<std::uint8_t>(buffer_[0]);
  const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (len == 1) return {Match::kComplete, 1, std::nullopt};  // stray continuation byte
  if (buffer_.size() < len) return {Match::kPartial, 0, std::nullopt};
  const std::string_view ch(buffer_.data(), len);
  for (int b = 1; b < 256; ++b) {
    if (b >= 32 && b < 127) continue;
    if (kCp437Utf8[b] == ch)
      return {Match::kComplete, len, KeyEvent{static_cast<std::uint8_t>(b), 0}};
  }
  return {Match::kComplete, len, std::nullopt};
}

KeyDecoder::Parsed KeyDecoder::ParseCsi() const {
  // buffer_ starts with ESC [
  if (buffer_.size() < 3) return {Match::kPartial, 0, std::nullopt};
  if (buffer_[2] == '[') {  // Linux console: ESC [ [ A .. E for F1 .. F5
    if (buffer_.size() < 4) return {Match::kPartial, 0, std::nullopt};
    const char f = buffer_[3];
    if (f >= 'A' && f <= 'E') return {Match::kComplete, 4, FunctionKey(f - 'A' + 1, {})};
    return {Match::kComplete, 4, std::nullopt};
  }
  std::size_t i = 2;
  while (i < buffer_.size() && static_cast<std::uint8_t>(buffer_[i]) >= 0x20 &&
         static_cast<std::uint8_t>(buffer_[i]) <= 0x3F) {
    ++i;
  }
  while (i < buffer_.size() && static_cast<std::uint8_t>(buffer_[i]) >= 0x20 &&
         static_cast<std::uint8_t>(buffer_[i]) <= 0x2F) {
    ++i;
  }
  if (i >= buffer_.size()) return {Match::kPartial, 0, std::nullopt};
  const auto final_byte = static_cast<std::uint8_t>(buffer_[i]);
  const std::size_t length = i + 1;
  if (final_byte < 0x40 || final_byte > 0x7E) {
    // Not a well-formed sequence: swallow what came so far.
    return {Match::kComplete, i, std::nullopt};
  }
  const std::string_view body(buffer_.data() + 2, i - 2);
  if (!body.empty() && (body[0] == '<' || body[0] == '>' || body[0] == '?' || body[0] == '=')) {
    return {Match::kComplete, length, std::nullopt};  // reports, mouse: not keys
  }
  const std::vector<int> p = Params(body);
  const auto param = [&](std::size_t n, int fallback) {
    return n < p.size() && p[n] >= 0 ? p[n] : fallback;
  };
  const Mods mods = ModsOf(param(1, 1));
  const char f = static_cast<char>(final_byte);
  if (const auto nav = NavOfFinal(f)) return {Match::kComplete, length, NavKey(*nav, mods)};
  if (f >= 'P' && f <= 'S') return {Match::kComplete, length, FunctionKey(f - 'P' + 1, mods)};
  if (f == 'Z') return {Match::kComplete, length, Extended(15)};  // Shift+Tab
  if (f == '~' || f == '^' || f == '$' || f == '@') {
    Mods m = mods;
    if (f == '^') m.ctrl = true;  // rxvt
    if (f == '$') m.shift = true;
    switch (param(0, 0)) {
      case 1:
      case 7:
        return {Match::kComplete, length, NavKey(Nav::kHome, m)};
      case 2:
        return {Match::kComplete, length, NavKey(Nav::kInsert, m)};
      case 3:
        return {Match::kComplete, length, NavKey(Nav::kDelete, m)};
      case 4:
      case 8:
        return {Match::kComplete, length, NavKey(Nav::kEnd, m)};
      case 5:
        return {Match::kComplete, length, NavKey(Nav::kPageUp, m)};
      case 6:
        return {Match::kComplete, length, NavKey(Nav::kPageDown, m)};
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 10, m)};
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 11, m)};
      case 23:
      case 24:
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 12, m)};
      case 25:
      case 26:  // Shift+F1, Shift+F2 on the Linux console (F13, F14)
        m.shift = true;
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 24, m)};
      case 28:
      case 29:  // Shift+F3, Shift+F4 (F15, F16)
        m.shift = true;
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 25, m)};
      case 31:
      case 32:
      case 33:
      case 34:  // Shift+F5..F8 (F17..F20)
        m.shift = true;
        return {Match::kComplete, length, FunctionKey(param(0, 0) - 26, m)};
      default:
        break;
    }
  }
  return {Match::kComplete, length, std::nullopt};
}

KeyDecoder::Parsed KeyDecoder::ParseSs3() const {
  // buffer_ starts with ESC O; an optional modifier digit may come first.
  std::size_t i = 2;
  int mod = 1;
  while (i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9') {
    mod = buffer_[i] - '0';
    ++i;
  }
  if (i >= buffer_.size()) return {Match::kPartial, 0, std::nullopt};
  const char f = buffer_[i];
  const std::size_t length = i + 1;
  const Mods mods = ModsOf(mod);
  if (const auto nav = NavOfFinal(f)) return {Match::kComplete, length, NavKey(*nav, mods)};
  if (f >= 'P' && f <= 'S') return {Match::kComplete, length, FunctionKey(f - 'P' + 1, mods)};
  if (f == 'M') return {Match::kComplete, length, KeyEvent{13, 0}};  // keypad Enter
  if (f >= 'j' && f <= 'y') {  // keypad in application mode: * + , - . / 0..9
    static constexpr char kPad[] = "*+,-./0123456789";
    return {Match::kComplete, length, KeyEvent{static_cast<std::uint8_t>(kPad[f - 'j']), 0}};
  }
  return {Match::kComplete, length, std::nullopt};
}

KeyDecoder::Parsed KeyDecoder::ParseEscape() const {
  // Sequences from the terminal database first: longest complete match.
  bool partial = false;
  for (const auto& [seq, key] : extra_) {
    if (buffer_.compare(0, seq.size(), seq) == 0) return {Match::kComplete, seq.size(), key};
    if (seq.size() > buffer_.size() && seq.compare(0, buffer_.size(), buffer_) == 0) {
      partial = true;
    }
  }
  if (buffer_.size() == 1) return {Match::kPartial, 0, std::nullopt};
  const auto second = static_cast<std::uint8_t>(buffer_[1]);
  Parsed parsed;
  if (second == '[') {
    parsed = ParseCsi();
  } else if (second == 'O') {
    parsed = ParseSs3();
  } else if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
    parsed = {Match::kComplete, 2, Extended(LetterScan(static_cast<char>(second)))};
  } else if (second >= '1' && second <= '9') {
    parsed = {Match::kComplete, 2, Extended(static_cast<std::uint8_t>(120 + second - '1'))};
  } else if (second == '0') {
    parsed = {Match::kComplete, 2, Extended(129)};
  } else if (second == '-') {
    parsed = {Match::kComplete, 2, Extended(130)};
  } else if (second == '=') {
    parsed = {Match::kComplete, 2, Extended(131)};
  } else if (second == kEsc) {
    parsed = {Match::kComplete, 1, KeyEvent{27, 0}};  // Escape, then whatever follows
  } else if (second < 0x20 || second == 0x7F) {
    // Alt with a control key: the PC's codes for Alt+Tab, Alt+Enter and
    // Alt+Backspace lie outside the key table, as does every other one, so
    // the key is discarded whole.
    parsed = {Match::kComplete, 2, AltControl(second)};
  } else {
    parsed = {Match::kComplete, 2, std::nullopt};  // Alt plus punctuation: no key text
  }
  if (parsed.match == Match::kComplete && partial && parsed.key.has_value() == false) {
    return {Match::kPartial, 0, std::nullopt};
  }
  return parsed;
}

std::optional<KeyEvent> KeyDecoder::Next(Duration now) {
  while (!buffer_.empty()) {
    const auto first = static_cast<std::uint8_t>(buffer_[0]);
    Parsed parsed;
    if (first == kEsc) {
      parsed = ParseEscape();
    } else if (first >= 0x80 && utf8_) {
      parsed = ParseUtf8();
    } else {
      parsed = {Match::kComplete, 1, PlainByte(first)};
    }
    if (parsed.match == Match::kPartial) {
      if (now < escape_time_ + escape_delay_) return std::nullopt;
      // Timed out: a lone Escape is the Escape key; the rest of an unfinished
      // sequence is dropped.
      if (first == kEsc && buffer_.size() == 1) {
        buffer_.clear();
        return KeyEvent{27, 0};
      }
      if (first == kEsc && buffer_.size() == 2 && buffer_[1] == 'O') {
        buffer_.clear();
        return Extended(LetterScan('O'));  // Alt+Shift+O, not the start of SS3
      }
      buffer_.clear();
      return std::nullopt;
    }
    buffer_.erase(0, parsed.length);
    escape_time_ = now;
    if (parsed.key) return parsed.key;
  }
  return std::nullopt;
}

}  // namespace dacfg
