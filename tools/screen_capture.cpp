// SPDX-License-Identifier: MIT
// Runs dacfg in a pseudo-terminal under libvterm, walks to the main menu, the
// Site Info screen, the Node Setup screen and a documentation page, and
// writes each screen as a PC text-mode image: 25 rows of 80 cells, each cell
// a code page 437 glyph byte and an attribute byte (160 bytes a row, the
// .BIN layout that scripts/screenshots.sh renders with ansilove).
//
//   dacfg_screen_capture DACFG OUTDIR
//
// The files are those of a sample door, made in a scratch directory.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/cp437.hpp"
#include "console/console_io.hpp"
#include "console/pc_colours.hpp"
#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "support/counted_text.hpp"

namespace dacfg::e2e {
namespace {

using test::Counted;

// The attribute byte a PC shows for a cell: background 0 to 7 in bits 4 to 6,
// foreground 0 to 15 in bits 0 to 3, blink in bit 7. The terminal's default
// colours are the PC's light grey on black; a bright colour shown as bold on
// an 8-colour terminal is the bright PC colour.
std::uint8_t PcAttributeOf(const Cell& cell, int& odd_colours) {
  int fg = cell.fg == kDefaultColour ? colour::kLightGrey : cell.fg;
  int bg = cell.bg == kDefaultColour ? colour::kBlack : cell.bg;
  if (fg < 0 || bg < 0) {
    ++odd_colours;
    fg = fg < 0 ? colour::kLightGrey : fg;
    bg = bg < 0 ? colour::kBlack : bg;
  }
  if (cell.reverse) std::swap(fg, bg);
  // The bright colours are the first eight with the intensity bit, 8, set.
  if (cell.bold && fg < colour::kDarkGrey) fg += colour::kDarkGrey;
  return AttributeOf((fg & 15) + (cell.blink ? colour::kBlink : 0), bg);
}

bool WriteImage(const PtyHarness& term, const std::filesystem::path& file) {
  std::string image;
  int odd_glyphs = 0;
  int odd_colours = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = term.CellAt(row, column);
      const std::string glyph = FromUtf8(cell.glyph.empty() ? " " : cell.glyph);
      if (glyph.size() != 1 || (glyph == "?" && cell.glyph != "?")) ++odd_glyphs;
      image += glyph.empty() ? ' ' : glyph[0];
      image += static_cast<char>(PcAttributeOf(cell, odd_colours));
    }
  }
  try {
    WriteFile(file, image);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "screen_capture: %s\n", error.what());
    return false;
  }
  std::printf("screen_capture: %s (%zu bytes)\n", file.c_str(), image.size());
  if (odd_glyphs + odd_colours > 0) {
    std::fprintf(stderr,
                 "screen_capture: %s: %d cells without a PC glyph, %d without a PC colour\n",
                 file.c_str(), odd_glyphs, odd_colours);
    return false;
  }
  return true;
}

// A sample door: a site record and node 1.
void WriteSampleFiles(const TempDir& dir) {
  WriteFile(dir.File("DA.CFG"), Counted("Harbour Lights BBS", 40) + Counted("Alex", 40) +
                                    Counted("Morgan", 40) + Counted("YES", 3));
  WriteFile(dir.File("Node.cfg"),
            Counted("C:\\BBS\\NODE1\\DOOR.SYS", 40) + Counted("XFER port 1 sx %1", 40) +
                Counted("XFER port 1 sy %1", 40) + Counted("XFER port 1 sz %1", 40) +
                Counted("XFER port 1 rx", 40) + Counted("XFER port 1 ry", 40) +
                Counted("XFER port 1 rz", 40));
}

int Capture(const std::string& program, const std::filesystem::path& out_dir) {
  std::filesystem::create_directories(out_dir);
  TempDir dir;
  WriteSampleFiles(dir);
  PtyHarness term;
  if (!term.Start({.argv = {program}, .cwd = dir.path()})) return 1;
  bool ok = true;
  const auto shot = [&](const char* name) { ok = WriteImage(term, out_dir / name) && ok; };

  // The main menu, its notice part-way through the animation.
  if (!WaitForMainScreen(term)) return 1;
  term.Pump(milliseconds(700));
  shot("main_menu.bin");

  if (!OpenSiteInfo(term) || !term.WaitForText(11, 25, "Harbour Lights BBS")) return 1;
  term.Settle();
  shot("site_info.bin");
  term.Send(keys::kEscape);
  if (!WaitForMainScreen(term)) return 1;

  if (!OpenNodeSetup(term) || !term.WaitForText(9, 33, "XFER port 1 sx")) return 1;
  term.Settle();
  shot("node_setup.bin");
  term.Send(keys::kEscape);
  if (!WaitForMainScreen(term)) return 1;

  // The first text page of the documentation, past its title page.
  if (!OpenDocumentation(term)) return 1;
  term.Send(keys::kEnter);
  if (!term.WaitForText(7, 1, "[ FEATURES ]")) return 1;
  term.Pump(milliseconds(700));
  shot("documentation.bin");

  // Out again: Escape to the main menu, Left to Exit, Enter. Nothing was
  // edited, so the farewell follows without a question.
  term.Send(keys::kEscape);
  if (!WaitForMainScreen(term) || !ChooseExit(term)) return 1;
  const std::optional<int> status = term.WaitForExit();
  if (status != 0) {
    std::fprintf(stderr, "screen_capture: dacfg ended with status %d\n", status.value_or(-1));
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace dacfg::e2e

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: dacfg_screen_capture DACFG OUTDIR\n");
    return 2;
  }
  // The program runs in a scratch directory: its path must not be relative.
  return dacfg::e2e::Capture(std::filesystem::absolute(argv[1]).string(), argv[2]);
}
