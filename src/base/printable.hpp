// SPDX-License-Identifier: MIT
// Outside text made safe to write to a terminal in a message.
#pragma once

#include <string>
#include <string_view>

namespace dacfg {

// `bytes` with every byte that a terminal could take as part of a control
// sequence written as \xNN: the C0 controls (a line feed kept when
// `keep_line_feeds`), DEL, the C1 controls U+0080 to U+009F in UTF-8, and
// every byte that is not part of well-formed UTF-8 (a lone 0x9B is CSI to an
// 8-bit terminal). Everything else, UTF-8 text included, stays as it is.
std::string Printable(std::string_view bytes, bool keep_line_feeds = false);

}  // namespace dacfg
