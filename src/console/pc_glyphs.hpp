// SPDX-License-Identifier: MIT
// The code-page-437 bytes of the glyphs the screens draw: box corners and
// lines, shading, half blocks and pointers. Every glyph is named here once, as
// its byte; CharText and RepeatChar turn it into text.
#pragma once

#include <cstdint>

namespace dacfg::glyph {

inline constexpr std::uint8_t kPointRight = 0x10;         // ►
inline constexpr std::uint8_t kPointLeft = 0x11;          // ◄
inline constexpr std::uint8_t kArrowLeft = 0x1B;          // ←  (how an Escape byte shows)
inline constexpr std::uint8_t kBlank = 0x20;              // the blank a cleared cell holds
inline constexpr std::uint8_t kLightShade = 0xB0;         // ░
inline constexpr std::uint8_t kMediumShade = 0xB1;        // ▒
inline constexpr std::uint8_t kDarkShade = 0xB2;          // ▓
inline constexpr std::uint8_t kVertical = 0xB3;           // │
inline constexpr std::uint8_t kDoubleVertical = 0xBA;     // ║
inline constexpr std::uint8_t kDoubleTopRight = 0xBB;     // ╗
inline constexpr std::uint8_t kDoubleBottomRight = 0xBC;  // ╝
inline constexpr std::uint8_t kTopRight = 0xBF;           // ┐
inline constexpr std::uint8_t kBottomLeft = 0xC0;         // └
inline constexpr std::uint8_t kHorizontal = 0xC4;         // ─
inline constexpr std::uint8_t kDoubleBottomLeft = 0xC8;   // ╚
inline constexpr std::uint8_t kDoubleTopLeft = 0xC9;      // ╔
inline constexpr std::uint8_t kDoubleHorizontal = 0xCD;   // ═
inline constexpr std::uint8_t kBottomRight = 0xD9;        // ┘
inline constexpr std::uint8_t kTopLeft = 0xDA;            // ┌
inline constexpr std::uint8_t kFullBlock = 0xDB;          // █
inline constexpr std::uint8_t kLowerHalfBlock = 0xDC;     // ▄
inline constexpr std::uint8_t kLeftHalfBlock = 0xDD;      // ▌
inline constexpr std::uint8_t kRightHalfBlock = 0xDE;     // ▐
inline constexpr std::uint8_t kUpperHalfBlock = 0xDF;     // ▀

}  // namespace dacfg::glyph

// The control bytes PrintText obeys instead of drawing them (every other byte,
// 8 and 16 to 27 among them, is a glyph).
namespace dacfg::control {

inline constexpr std::uint8_t kBell = 7;             // rings the bell
inline constexpr std::uint8_t kTab = 9;              // blanks to the next column 1 + 8n
inline constexpr std::uint8_t kLineFeed = 10;        // ends the line
inline constexpr std::uint8_t kHome = 11;            // cursor to row 1, column 1
inline constexpr std::uint8_t kFormFeed = 12;        // blanks rows 1 to 24, cursor home
inline constexpr std::uint8_t kCarriageReturn = 13;  // ends the line
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;

}  // namespace dacfg::control
