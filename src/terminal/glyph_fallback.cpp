#include "terminal/glyph_fallback.hpp"

#include <string_view>

namespace dacfg {

namespace {

// One ASCII stand-in per byte.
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

}  // namespace

void ApplyGlyphFallback(TerminalCaps& caps, const std::string& acsc, const std::string& smacs,
                        const std::string& rmacs) {
  const bool have_acs = !smacs.empty() && !rmacs.empty();
  caps.enter_alternate = smacs;
  caps.leave_alternate = rmacs;
  for (std::size_t b = 0; b < 256; ++b) {
    caps.glyphs[b] = std::string(1, kAscii[b]);
    caps.alternate[b] = false;
    const char letter = kLineDrawing[b];
    if (!have_acs || letter == ' ') continue;
    // acsc lists pairs: the VT100 letter, then what this terminal shows for it.
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      if (acsc[i] == letter) {
        caps.glyphs[b] = std::string(1, acsc[i + 1]);
        caps.alternate[b] = true;
        break;
      }
    }
  }
}

}  // namespace dacfg
