// SPDX-License-Identifier: MIT
// The terminal database (terminfo): what the program sends to a terminal that
// the database describes, with the delays its entry asks for, and the key
// sequences the entry lists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_io.hpp"
#include "platform/charset.hpp"
#include "platform/screen_writer.hpp"

// The terminal library's own type, kept out of the headers above it.
struct term;

namespace dacfg {

// A key sequence of the terminal and the key it stands for.
struct KeySequence {
  std::string bytes;
  KeyEvent key;
};

// cap without its delays ($<n>, $<n*>), the mandatory ones ($<n/>) kept.
// The terminal library's tputs does not do this for an entry with xon_xoff
// here: called without a curses screen, as this program calls it, it pads
// every delay whatever xon_xoff says (vt100's first frame would grow by 357
// bytes of NULs, 4,938 to 5,295 in UTF-8).
std::string DropDelays(std::string_view cap);

class TerminalDatabase : public std::enable_shared_from_this<TerminalDatabase> {
 public:
  // The entry of the terminal named term, for output on fd (whose line speed
  // sets the padding). Nothing when the database has no entry by that name.
  static std::shared_ptr<TerminalDatabase> Load(const std::string& term, int fd);
  ~TerminalDatabase();
  TerminalDatabase(const TerminalDatabase&) = delete;
  TerminalDatabase& operator=(const TerminalDatabase&) = delete;

  // What the screen writer sends to this terminal, the glyphs in charset.
  // PlatformError for a terminal that cannot show the screen: one that
  // cannot place the cursor, or prints on paper.
  TerminalCaps OutputCaps(Charset charset) const;
  // The key sequences the entry lists, for the key decoder.
  std::vector<KeySequence> KeySequences() const;

  // The raw string of a capability; empty when the entry has none.
  std::string Raw(const char* name) const;
  // A capability string as it is sent, with no delay ($<n>) left as text.
  // A terminal whose entry has xon_xoff paces the line itself: its delays
  // are dropped (the mandatory ones, $<n/>, excepted). Elsewhere they become
  // the pad bytes the line's speed needs, as the terminal library sends
  // them. affected: the number of lines the string affects.
  std::string Padded(const std::string& cap, int affected = 1) const;

 private:
  TerminalDatabase(term* entry, std::string name);
  void Select() const;  // makes the entry the terminal library's current one
  std::string Send(const char* name, int affected = 1) const { return Padded(Raw(name), affected); }
  std::string Param(const std::string& cap, int a, int b = 0) const;

  term* entry_;
  std::string name_;
  bool flow_control_ = false;  // the entry's xon_xoff
};

}  // namespace dacfg
