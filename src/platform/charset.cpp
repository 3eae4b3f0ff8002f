// SPDX-License-Identifier: MIT
#include "platform/charset.hpp"

#include <algorithm>

#include "base/cp437.hpp"

namespace dacfg {

namespace {

// One ASCII stand-in per byte, for ascii (and, where no code page 437 byte
// does better, for the control bytes under cp437).
// clang-format off
constexpr std::string_view kAscii =
    " @@++++*#o#++++*"  // 0x00
    "><|!PS_|^v><L-^v"  // 0x10
    " !\"#$%&'()*+,-./"  // 0x20
    "0123456789:;<=>?"  // 0x30
    "@ABCDEFGHIJKLMNO"  // 0x40
    "PQRSTUVWXYZ[\\]^_"  // 0x50
    "`abcdefghijklmno"  // 0x60
    "pqrstuvwxyz{|}~^"  // 0x70
    "CueaaaaceeeiiiAA"  // 0x80
    "EaAooouuyOUcLYPf"  // 0x90
    "aiounNao?++++!<>"  // 0xA0
    ":%#|++++++|+++++"  // 0xB0
    "++++-++++++++-++"  // 0xC0
    "+++++++++++#####"  // 0xD0
    "abgpSsmtPTOdihen"  // 0xE0
    "=+><||/~o..Vn2# ";  // 0xF0
// clang-format on
static_assert(kAscii.size() == 256);

// The line-drawing letter (VT100 alternate character set) of each byte that
// has one; a blank where it has none.
// clang-format off
constexpr std::string_view kLineDrawing =
    "                "  // 0x00
    "                "  // 0x10
    "                "  // 0x20
    "                "  // 0x30
    "                "  // 0x40
    "                "  // 0x50
    "                "  // 0x60
    "                "  // 0x70
    "                "  // 0x80
    "                "  // 0x90
    "                "  // 0xA0
    "aaaxuuukkuxkjjjk"  // 0xB0
    "mvwtqnttmlvwtqnv"  // 0xC0
    "vwwmmllnnjl00000"  // 0xD0
    "                "  // 0xE0
    "                ";  // 0xF0
// clang-format on
static_assert(kLineDrawing.size() == 256);

// The stand-in sent under cp437 for each byte whose glyph is a control byte
// (1 to 31, 127): a code page 437 byte with a like glyph where there is one,
// else the ASCII stand-in.
std::uint8_t Cp437StandIn(std::uint8_t b) {
  switch (b) {
    case 7:  // • bullet
      return 249;
    case 8:   // ◘ inverse bullet
    case 10:  // ◙ inverse circle
      return 219;
    case 22:  // ▬ bar
      return 254;
    case 28:  // ∟ right angle
      return 192;
    default:
      return static_cast<std::uint8_t>(kAscii[b]);
  }
}

// The code page 437 byte of each line-drawing letter that every PC-ANSI
// entry maps.
constexpr struct {
  char letter;
  unsigned char byte;
} kCp437LineDrawing[] = {
    {'j', 217}, {'k', 191}, {'l', 218}, {'m', 192}, {'q', 196}, {'x', 179},
};

// What the terminal shows for a line-drawing letter; nothing when acsc
// lacks it.
std::optional<char> Mapped(std::string_view acsc, char letter) {
  // acsc lists pairs: the VT100 letter, then what this terminal shows for it.
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == letter) return acsc[i + 1];
  }
  return std::nullopt;
}

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view name) {
  if (name == "utf-8") return Charset::kUtf8;
  if (name == "cp437") return Charset::kCp437;
  if (name == "ascii") return Charset::kAscii;
  return std::nullopt;
}

std::string_view NameOf(Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return "utf-8";
    case Charset::kCp437:
      return "cp437";
    case Charset::kAscii:
      return "ascii";
  }
  return "";
}

bool LineDrawingIsCp437(std::string_view acsc) {
  return std::ranges::all_of(kCp437LineDrawing, [acsc](const auto& entry) {
    const std::optional<char> shown = Mapped(acsc, entry.letter);
    return shown && static_cast<unsigned char>(*shown) == entry.byte;
  });
}

void ApplyCharset(TerminalCaps& caps, Charset charset, const LineDrawingSet& line_drawing) {
  caps.alternate.fill(false);
  caps.enter_alternate.clear();
  caps.leave_alternate.clear();
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    switch (charset) {
      case Charset::kUtf8:
        caps.glyphs[b] = std::string(kCp437Utf8[b]);
        break;
      case Charset::kCp437: {
        const bool control = b < 32 || b == 127;
        const std::uint8_t sent = b == 0 ? ' ' : control ? Cp437StandIn(byte) : byte;
        caps.glyphs[b] = std::string(1, static_cast<char>(sent));
        break;
      }
      case Charset::kAscii:
        caps.glyphs[b] = std::string(1, kAscii[b]);
        break;
    }
  }
  if (charset != Charset::kAscii) return;
  const bool have_acs = !line_drawing.enter.empty() && !line_drawing.leave.empty();
  if (!have_acs) return;
  caps.enter_alternate = line_drawing.enter;
  caps.leave_alternate = line_drawing.leave;
  // Light shade: the terminal's own ░ where its set has it (the PC-ANSI
  // entries map h to byte 176), else its checkerboard.
  const bool has_board = Mapped(line_drawing.acsc, 'h') == static_cast<char>(176);
  for (std::size_t b = 0; b < 256; ++b) {
    char letter = kLineDrawing[b];
    if (b == 176 && has_board) letter = 'h';
    if (letter == ' ') continue;
    if (const std::optional<char> shown = Mapped(line_drawing.acsc, letter)) {
      caps.glyphs[b] = std::string(1, *shown);
      caps.alternate[b] = true;
    }
  }
}

}  // namespace dacfg
