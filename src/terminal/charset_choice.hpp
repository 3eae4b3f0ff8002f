// SPDX-License-Identifier: MIT
// The character set a terminal gets when the command line names none.
#pragma once

#include <string_view>

#include "platform/charset.hpp"

namespace dacfg {

// The choice without a --charset: a terminal that shows code page 437 gets
// cp437: TERM syncterm or ansi-bbs (whether the terminal database knows them
// or not), or an entry whose line-drawing set (acsc) is made of code page
// 437 bytes, as the PC-ANSI entries' are. Otherwise the locale decides: a
// UTF-8 locale gives utf-8, any other ascii, whatever TERM is.
// acsc: the entry's, empty when there is no entry or it has none.
Charset DefaultCharset(std::string_view term, std::string_view acsc, bool utf8_locale);
// True for the TERM names of BBS terminals (syncterm, ansi-bbs), which speak
// ANSI-BBS in code page 437 whether or not the terminal database knows them.
bool NamesBbsTerminal(std::string_view term);

}  // namespace dacfg
