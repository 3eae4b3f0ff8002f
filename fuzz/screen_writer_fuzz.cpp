// SPDX-License-Identifier: MIT
// The screen writer over any sequence of grid changes, its output played on
// a terminal model (libvterm).
//
// Checks: after every update the modelled terminal shows exactly the grid,
// glyph, colours, bold and blink of every cell; and the output is made only
// of the writer's own pieces (its capability strings, cursor moves, carriage
// return and line feed, and the glyph strings of the code page), so no cell
// content ever reaches the terminal as a control sequence.
#include <vterm.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/cp437.hpp"
#include "fuzz_support.hpp"
#include "platform/screen_writer.hpp"

namespace dacfg::fuzz {
namespace {

std::uint32_t FirstCodePoint(std::string_view utf8) {
  const auto b0 = static_cast<std::uint8_t>(utf8[0]);
  if (b0 < 0x80) return b0;
  const int n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  std::uint32_t cp = b0 & (0x7F >> (n + 1));
  for (int i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
  return cp;
}

struct Pieces {
  std::unordered_set<std::string> all;
  std::size_t longest = 0;
  void Add(const std::string& s) {
    if (s.empty()) return;
    all.insert(s);
    longest = std::max(longest, s.size());
  }
};

Pieces PiecesOf(const TerminalCaps& caps) {
  Pieces p;
  for (const std::string& s : {caps.sgr0, caps.bold, caps.blink, caps.clear, caps.enter_alternate,
                               caps.leave_alternate, std::string("\r"), std::string("\n")}) {
    p.Add(s);
  }
  for (const std::string& s : caps.foreground) p.Add(s);
  for (const std::string& s : caps.background) p.Add(s);
  for (const std::string& s : caps.glyphs) p.Add(s);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) p.Add(caps.move_to(r, c));
  }
  for (int n = 1; n <= kColumns; ++n) {
    p.Add(caps.forward(n));
    p.Add(caps.backward(n));
  }
  return p;
}

// Splits out into known pieces, longest first; false at a byte that starts
// none. Every piece is a whole capability or glyph, so a greedy split finds
// a way through wherever one exists for this writer's output.
bool MadeOfPieces(const std::string& out, const Pieces& pieces) {
  std::size_t at = 0;
  while (at < out.size()) {
    bool found = false;
    for (std::size_t n = std::min(pieces.longest, out.size() - at); n > 0; --n) {
      if (pieces.all.contains(out.substr(at, n))) {
        at += n;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

int IndexOf(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

void RequireShown(VTermScreen* screen, const Grid& grid, const TerminalCaps& caps) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Cell& want = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      VTermScreenCell got{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &got);
      const std::uint32_t glyph = got.chars[0] == 0 ? ' ' : got.chars[0];
      Require(glyph == FirstCodePoint(caps.glyphs[want.glyph]), "the cell shows its glyph");
      const int fg = want.attr & 15;
      const int shown_fg = caps.colours >= 16 ? TerminalColourOf(fg) : TerminalColourOf(fg & 7);
      Require(IndexOf(got.fg) == shown_fg, "the cell shows its foreground");
      Require(IndexOf(got.bg) == TerminalColourOf((want.attr >> 4) & 7),
              "the cell shows its background");
      Require((got.attrs.bold != 0) == (caps.colours < 16 && fg >= 8), "bold only as bright");
      Require((got.attrs.blink != 0) == ((want.attr & 128) != 0), "blink as the attribute says");
    }
  }
}

void Run(Input& in) {
  TerminalCaps caps = XtermCaps();
  const std::uint8_t mode = in.Byte();
  if (mode & 1) caps.colours = 8;
  static const Pieces pieces256 = PiecesOf(XtermCaps());

  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);

  ScreenWriter writer(caps);
  Grid grid{};
  while (!in.Empty()) {
    const std::uint8_t op = in.Byte();
    if (op == 0xFF) {
      // The terminal was reset under the writer, as after a resume.
      vterm_screen_reset(screen, 1);
      writer.Invalidate();
    }
    const int changes = op % 64;
    for (int i = 0; i < changes && !in.Empty(); ++i) {
      const int at = (in.Byte() | (in.Byte() << 8)) % (kRows * kColumns);
      const std::uint8_t glyph = in.Byte();
      const std::uint8_t attr = in.Byte();
      const int run = 1 + in.Byte() % 8;  // a few cells alike, as text is printed
      for (int k = 0; k < run && at + k < kRows * kColumns; ++k) {
        grid[static_cast<std::size_t>((at + k) / kColumns)]
            [static_cast<std::size_t>((at + k) % kColumns)] = Cell{glyph, attr};
      }
    }
    const std::string out = writer.Update(grid);
    Require(MadeOfPieces(out, pieces256), "the output is made of the writer's own pieces");
    vterm_input_write(vt, out.data(), out.size());
    RequireShown(screen, grid, caps);
  }
  vterm_free(vt);
}

}  // namespace
}  // namespace dacfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
