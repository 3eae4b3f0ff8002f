// SPDX-License-Identifier: MIT
// The PC keyboard's vocabulary: the character codes of the keys the screens
// compare, the scan codes of the extended keys, and their key texts.
//
// An extended key arrives as the key text NUL followed by its scan code, so
// Left is "\0K" (scan code 75, the letter K). The screens recognise an arrow
// key by whether the key text holds its scan-code letter (IsArrow below), so
// a typed capital H, P, K or M acts as that arrow too. That is the rule of
// every screen's key loop (the line editor takes the letters as text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace dacfg {

// Character codes.
namespace key {
inline constexpr std::uint8_t kCtrlBreak = 0;  // with scan code 0
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlJ = 10;  // line feed
inline constexpr std::uint8_t kEnter = 13;  // carriage return
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 127;  // the DEL character (Ctrl+Backspace)
}  // namespace key

// Scan codes of the extended keys (the second byte of an extended key text).
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
// Alt with a letter: the letter keys' own scan codes, row by row.
inline constexpr std::uint8_t kAltQ = 16;  // Q W E R T Y U I O P: 16..25
inline constexpr std::uint8_t kAltP = 25;
inline constexpr std::uint8_t kAltA = 30;  // A S D F G H J K L: 30..38
inline constexpr std::uint8_t kAltL = 38;
inline constexpr std::uint8_t kAltZ = 44;  // Z X C V B N M: 44..50
inline constexpr std::uint8_t kAltX = 45;
inline constexpr std::uint8_t kAltM = 50;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10: 59..68
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;  // 'H'
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kKeypadMinus = 74;
inline constexpr std::uint8_t kLeft = 75;  // 'K'
inline constexpr std::uint8_t kKeypadCentre = 76;
inline constexpr std::uint8_t kRight = 77;  // 'M'
inline constexpr std::uint8_t kKeypadPlus = 78;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;  // 'P'
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift+F1..F10: 84..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl+F1..F10: 94..103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt+F1..F10: 104..113
inline constexpr std::uint8_t kCtrlPrintScreen = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1..9, 0, -, =: 120..131
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
// Beyond the key table: these keys are discarded by PollKey.
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;
}  // namespace scan

// Key texts the screens compare whole.
namespace keytext {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\b";
// Extended keys: NUL and the scan code.
inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
// The scan-code letters the screens look for inside a key text.
inline constexpr std::string_view kUpLetter = "H";
inline constexpr std::string_view kDownLetter = "P";
inline constexpr std::string_view kLeftLetter = "K";
inline constexpr std::string_view kRightLetter = "M";
static_assert(kUp[1] == scan::kUp && kDown[1] == scan::kDown && kLeft[1] == scan::kLeft &&
              kRight[1] == scan::kRight);
static_assert(kUpLetter[0] == scan::kUp && kDownLetter[0] == scan::kDown &&
              kLeftLetter[0] == scan::kLeft && kRightLetter[0] == scan::kRight);

// The key text of the extended key with this scan code.
inline std::string Extended(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}
}  // namespace keytext

// The four directions the screens move in, and the one table of the keys
// they read for them: the arrow's scan-code letter and the digit at the same
// place on the numeric keypad.
enum class Direction { kUp, kDown, kLeft, kRight };

struct DirectionKeys {
  std::string_view letter;  // looked for anywhere in the key text
  std::string_view digit;   // compared with the whole key text
};

inline constexpr std::array<DirectionKeys, 4> kDirectionKeys = {{
    {.letter = keytext::kUpLetter, .digit = "8"},
    {.letter = keytext::kDownLetter, .digit = "2"},
    {.letter = keytext::kLeftLetter, .digit = "4"},
    {.letter = keytext::kRightLetter, .digit = "6"},
}};

inline const DirectionKeys& KeysOf(Direction direction) {
  return kDirectionKeys[static_cast<std::size_t>(direction)];
}

// Whether the key is the direction's arrow. An arrow is known by its
// scan-code letter anywhere in the key text, so a typed capital H, P, K or M
// (and any key text holding one) is taken for the arrow too.
inline bool IsArrow(const Text& key, Direction direction) {
  return ContainsText(key, Text(KeysOf(direction).letter)) != 0;
}

// Whether the key is the direction's arrow or its keypad digit; the digit is
// compared whole.
inline bool IsArrowOrDigit(const Text& key, Direction direction) {
  return key == KeysOf(direction).digit || IsArrow(key, direction);
}

}  // namespace dacfg
