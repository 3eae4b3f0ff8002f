// SPDX-License-Identifier: MIT
// The line a platform runs on, as its core (platform.hpp) sees it: a
// terminal on standard input and output, or a BBS caller's connection. The
// core owns the key decoder, the screen writer and the pacing, and calls
// the link; the link never calls the core. A key's bytes come up through
// Read into the core's decoder, and nothing goes back down on their way.
#pragma once

#include <optional>
#include <string_view>

#include "platform/connection.hpp"
#include "platform/key_decoder.hpp"
#include "platform/key_input.hpp"

namespace dacfg {

struct ScreenSize {
  int rows = 0;
  int columns = 0;
};

class Link {
 public:
  virtual ~Link() = default;

  // The descriptors the line is spoken over: the core waits on the input
  // and paces the output.
  virtual const Connection& connection() const = 0;
  // Reads what the input holds now, without waiting, into decoder (as
  // KeyInput::Read does), and answers what the line carries beside keys.
  // kEnded: no key will come any more (end of input, a hang-up, a read
  // error, or an answer the other end did not take).
  virtual InputState Read(KeyDecoder& decoder) = 0;
  // Sends bytes, all of them. False when the other end is gone (it hung up,
  // or took nothing for too long); throws TerminationRequested when a signal
  // ends the program meanwhile (TakeSignals, signals.hpp).
  virtual bool Send(std::string_view bytes) = 0;
  // The last bytes, at the hand-back: a screen that takes nothing is waited
  // for a moment only, and a failure is no news any more.
  virtual void SendLast(std::string_view bytes) = 0;

  // The window's size as the system tells it: looked at when the screens
  // start, after a resize signal and after the program was stopped. Nothing
  // (the default) where the system cannot tell: the core then asks the
  // screen itself (a cursor position report), holds the keys typed before
  // the answer back for the first screen, and asks again when keys are
  // typed on a screen too small.
  virtual std::optional<ScreenSize> WindowSize() { return std::nullopt; }
  // A size the other end told on its own since the last look (a telnet
  // client's window): looked at after each read. Nothing by default.
  virtual std::optional<ScreenSize> TakeToldSize() { return std::nullopt; }
  // The other end asked whether the program is there (telnet's AYT) since
  // the last look: looked at after each read. False by default.
  virtual bool TakeAreYouThere() { return false; }
};

}  // namespace dacfg
