// SPDX-License-Identifier: MIT
// The character set the grid goes out in, chosen once at start, and the one
// encoder that turns a cell's code page 437 byte into what the terminal is
// sent for it.
//
//   utf-8  every glyph as its Unicode character in UTF-8
//   cp437  every byte as itself (0 as a blank); the glyphs of 1 to 31 and
//          127 as stand-ins, so no cell ever reaches the terminal as a
//          control byte
//   ascii  7-bit: box lines, shading and blocks from the terminal's own
//          line-drawing set where it has them, ASCII stand-ins otherwise
//
// Keys follow the same choice: under utf-8 typed characters are decoded from
// UTF-8; under cp437 and ascii a typed byte 128 to 255 is the code page 437
// character of that byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screen_writer.hpp"

namespace dacfg {

enum class Charset { kUtf8, kCp437, kAscii };

// The charset of a name as the command line gives it ("utf-8", "cp437",
// "ascii"); nothing for any other name.
std::optional<Charset> CharsetNamed(std::string_view name);
std::string_view NameOf(Charset charset);

// True when acsc maps the line-drawing letters to their code page 437 bytes.
bool LineDrawingIsCp437(std::string_view acsc);

// The terminal's line-drawing set, as the terminal database gives it
// (acsc, smacs, rmacs); empty: none.
struct LineDrawingSet {
  std::string acsc;
  std::string enter;
  std::string leave;
};

// Sets what caps sends for each byte (glyphs, alternate, enter_alternate,
// leave_alternate) for the charset. The line-drawing set is used by ascii
// only.
void ApplyCharset(TerminalCaps& caps, Charset charset, const LineDrawingSet& line_drawing = {});

}  // namespace dacfg
