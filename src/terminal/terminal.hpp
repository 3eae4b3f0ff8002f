// SPDX-License-Identifier: MIT
// The terminal platform: a terminal on standard input and output that the
// terminal database describes. Its modes are made raw while the program runs
// and given back at the end, also when the program is stopped from outside
// (SIGTSTP) or faults; a window resize (SIGWINCH) redraws the screen at the
// new size. Everything else (the grid presented as bytes, keys stamped and
// decoded, the waits) is the shared platform's (platform/platform.hpp).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/platform.hpp"

namespace dacfg {

class Terminal : public Platform {
 public:
  // Takes over the terminal on standard input and output, its glyphs in
  // charset (nothing: the choice of DefaultCharset for TERM and the locale).
  // PlatformError when they are not a terminal, the terminal cannot place
  // the cursor, or the signals cannot be set up.
  static std::unique_ptr<Terminal> Open(std::optional<Charset> charset);
  ~Terminal() override;

 protected:
  void Send(std::string_view bytes) override;
  void SendLast(std::string_view bytes) override;
  void SizeChanged() override;
  void Resumed() override { QuerySize(); }

 private:
  Terminal();
  // The window's size as the terminal gives it; 80 x 25 when it gives none.
  void QuerySize();
};

}  // namespace dacfg
