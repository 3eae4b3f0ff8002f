// SPDX-License-Identifier: MIT
#include "terminal/charset_choice.hpp"

namespace dacfg {

// An exact, case-sensitive terminal name or a code page 437 line-drawing set settles the choice
// before the locale counts.
bool NamesBbsTerminal(std::string_view term) { return term == "syncterm" || term == "ansi-bbs"; }

Charset DefaultCharset(std::string_view term, std::string_view acsc, bool utf8_locale) {
  if (NamesBbsTerminal(term) || LineDrawingIsCp437(acsc)) return Charset::kCp437;
  return utf8_locale ? Charset::kUtf8 : Charset::kAscii;
}

}  // namespace dacfg
