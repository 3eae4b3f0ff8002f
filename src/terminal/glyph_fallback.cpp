#include "terminal/glyph_fallback.hpp"

#include <string_view>

namespace dacfg {

namespace {

// One ASCII stand-in per byte.
constexpr std::string_view kAscii =
    " @@++++*#o#++++*><|!PS_|^v><L-^v "
    "!\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?++++!<>:%#|++++++|+++++++++-++++++++-+++++++++++++###"
    "##abgpSsmtPTOdihen=+><||/~o..Vn2# ";
static_assert(kAscii.size() == 256);

// The line-drawing letter (VT100 alternate character set) of each byte that
// has one; a blank where it has none.
constexpr std::string_view kLineDrawing =
    "                                                                                              "
    "                                                                                  "
    "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000                                ";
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
