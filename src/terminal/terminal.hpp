// SPDX-License-Identifier: MIT
// The terminal platform: a terminal on standard input and output that the
// terminal database describes. Its modes are made raw while the program runs
// and given back at the end, also when the program is stopped from outside
// (SIGTSTP) or faults; a window resize (SIGWINCH) redraws the screen at the
// new size. Everything else (the grid presented as bytes, keys stamped and
// decoded, the waits) is the shared platform's (platform/platform.hpp); the
// terminal is its link.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/connection.hpp"
#include "platform/key_input.hpp"
#include "platform/link.hpp"
#include "platform/platform.hpp"

namespace dacfg {

class Terminal final : public Link {
 public:
  // Takes over the terminal on standard input and output, its glyphs in
  // charset (nothing: the choice of DefaultCharset for TERM and the locale),
  // and starts the screens. PlatformError when they are not a terminal, the
  // terminal cannot place the cursor, or the signals cannot be set up.
  static std::unique_ptr<Platform> Open(std::optional<Charset> charset);

  const Connection& connection() const override { return connection_; }
  InputState Read(KeyDecoder& decoder) override { return input_.Read(decoder); }
  bool Send(std::string_view bytes) override;
  void SendLast(std::string_view bytes) override;
  // The window's size as the terminal gives it; 80 x 25 when it gives none.
  std::optional<ScreenSize> WindowSize() override;

 private:
  Terminal();
  // The terminal takes output within a moment.
  bool TakesOutputSoon() const;
  // Takes the signals (TakeSignals); false when the terminal hung up and
  // takes no output.
  bool SignalsLeaveRoom() const;

  Connection connection_;
  KeyInput input_;
};

}  // namespace dacfg
