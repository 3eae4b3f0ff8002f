// SPDX-License-Identifier: MIT
#include "terminal/terminal_database.hpp"

#include <unistd.h>

// The terminal database only; nothing of curses' screen handling is used.
#include <curses.h>
#include <term.h>

#include "base/printable.hpp"
#include "platform/charset.hpp"
#include "platform/platform_error.hpp"

namespace dacfg {

namespace {

// tputs hands each byte to a plain function: it goes to this buffer.
std::string* g_padded = nullptr;

// Runs only inside Padded's tputs call, the one time g_padded is set. As the buffer is shared by
// the whole process, two threads must not pad at once.
extern "C" int AppendPadded(int c) {
  g_padded->push_back(static_cast<char>(c));
  return c;
}

// At most this much of the terminal's name goes into a message.
constexpr std::size_t kNameInMessage = 40;

}  // namespace

// A delay is dropped only when it is closed, not empty, made of digits, dots and stars, and
// without a slash. So "a$<5>b$<2/>" becomes "ab$<2/>", while "$<>" or an unclosed "$<5" is copied
// as text.
std::string DropDelays(std::string_view cap) {
  std::string out;
  std::size_t i = 0;
  while (i < cap.size()) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      const std::size_t end = cap.find('>', i + 2);
      if (end != std::string_view::npos) {
        const std::string_view body = cap.substr(i + 2, end - i - 2);
        const bool delay =
            !body.empty() && body.find_first_not_of("0123456789.*/") == std::string_view::npos;
        if (delay && body.find('/') == std::string_view::npos) {
          i = end + 1;
          continue;
        }
      }
    }
    out.push_back(cap[i]);
    ++i;
  }
  return out;
}

// On success the new entry stays the library's current one and belongs to the returned object; on
// failure the entry that was current before is put back.
std::shared_ptr<TerminalDatabase> TerminalDatabase::Load(const std::string& term, int fd) {
  if (term.empty()) return nullptr;
  TERMINAL* previous = cur_term;
  int err = 0;
  // With somewhere to store the error, setupterm returns on an unknown terminal; given a null
  // pointer it would print a message and exit the program.
  if (setupterm(term.c_str(), fd, &err) != OK) {
    set_curterm(previous);
    return nullptr;
  }
  return std::shared_ptr<TerminalDatabase>(new TerminalDatabase(cur_term, term));
}

// The xon flag is read from the library's current entry, so this must run while the entry just
// loaded is still current.
TerminalDatabase::TerminalDatabase(term* entry, std::string name)
    : entry_(entry), name_(std::move(name)), flow_control_(tigetflag("xon") > 0) {}

TerminalDatabase::~TerminalDatabase() {
  // The library must not be left pointing at an entry that is about to be freed.
  if (cur_term == entry_) set_curterm(nullptr);
  del_curterm(entry_);
}

// The library's queries, tputs and tiparm work on its current entry. Methods select theirs first,
// so that several loaded databases do not answer for one another.
void TerminalDatabase::Select() const {
  if (cur_term != entry_) set_curterm(entry_);
}

std::string TerminalDatabase::Raw(const char* name) const {
  Select();
  char* s = tigetstr(name);
  // tigetstr's "not a string capability" is (char*)-1.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return std::string();
  }
  return s;
}

std::string TerminalDatabase::Padded(const std::string& cap, int affected) const {
  std::string out;
  if (cap.empty()) return out;
  Select();
  g_padded = &out;
  // The string without delays is a temporary that lives until tputs returns, long enough for the
  // call.
  tputs(flow_control_ ? DropDelays(cap).c_str() : cap.c_str(), affected, AppendPadded);
  g_padded = nullptr;
  return out;
}

// Parameters go in first and padding second, as tiparm leaves delays in its result. That result
// sits in the library's own buffer, which a later call overwrites; passing it to Padded copies it
// into a string first.
std::string TerminalDatabase::Param(const std::string& cap, int a, int b) const {
  if (cap.empty()) return std::string();
  Select();
  char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? Padded(s) : std::string();
}

TerminalCaps TerminalDatabase::OutputCaps(Charset charset) const {
  // Capabilities the entry lacks keep xterm's form, as the code below replaces a field only when
  // it has something to put there.
  TerminalCaps caps = XtermCaps();
  const std::string cup = Raw("cup");
  // The flag hc marks a terminal that prints on paper.
  if (cup.empty() || tigetflag("hc") > 0) {
    throw PlatformError(
        "the terminal (TERM=" + Printable(std::string_view(name_).substr(0, kNameInMessage)) +
        ") cannot place the cursor");
  }

  const int colours = tigetnum("colors");
  // A missing count comes back negative and is taken as 8, as are 0 to 15; 256 stays 256, though
  // only the first 16 foregrounds are filled in below.
  caps.colours = colours >= 16 ? colours : 8;
  const auto take = [this](std::string& field, const char* name, int affected = 1) {
    std::string value = Send(name, affected);
    if (!value.empty()) field = std::move(value);
  };
  take(caps.sgr0, "sgr0");
  take(caps.bold, "bold");
  take(caps.blink, "blink");
  take(caps.ring, "bel");
  // A delay marked with a star is multiplied by the number of lines affected, and clearing affects
  // the whole screen.
  take(caps.clear, "clear", kRows);
  take(caps.show_cursor, "cnorm");
  take(caps.hide_cursor, "civis");
  // A terminal that wraps at once (no xenl) gets its bottom-right cell erased.
  take(caps.erase_line, "el");
  const std::string setaf = Raw("setaf");
  const std::string setab = Raw("setab");
  // Both or neither: with only one of them, the entry's colours would be mixed with xterm's.
  if (!setaf.empty() && !setab.empty()) {
    for (int i = 0; i < (caps.colours >= 16 ? 16 : 8); ++i) {
      caps.foreground[static_cast<std::size_t>(i)] = Param(setaf, i);
    }
    for (int i = 0; i < 8; ++i) caps.background[static_cast<std::size_t>(i)] = Param(setab, i);
  }
  // The writer asks for addresses and moves while it runs: the entry stays
  // loaded as long as the capabilities that use it.
  const std::shared_ptr<const TerminalDatabase> self = shared_from_this();
  caps.move_to = [self, cup](int row, int column) { return self->Param(cup, row, column); };
  const std::string cuf = Raw("cuf");
  const std::string cuf1 = Send("cuf1");
  if (!cuf.empty()) {
    // One step uses the entry's own single move when it has one; longer moves, or an entry without
    // it, use the counted form.
    caps.forward = [self, cuf, cuf1](int n) {
      return n == 1 && !cuf1.empty() ? cuf1 : self->Param(cuf, n);
    };
  }
  const std::string cub = Raw("cub");
  const std::string cub1 = Send("cub1");
  if (!cub.empty()) {
    caps.backward = [self, cub, cub1](int n) {
      return n == 1 && !cub1.empty() ? cub1 : self->Param(cub, n);
    };
  }
  Select();
  caps.pending_wrap = tigetflag("xenl") > 0;
  // Only the ASCII set borrows line-drawing glyphs from the terminal's alternate set, so only then
  // are the entry's map and its switching strings passed on.
  if (charset == Charset::kAscii) {
    ApplyCharset(caps, charset, {Raw("acsc"), Send("smacs"), Send("rmacs")});
    caps.enable_alternate = Send("enacs");
  } else {
    ApplyCharset(caps, charset);
  }
  return caps;
}

// The table is written out because the key codes do not run on evenly: F10 is 68 but F11 is 133.
std::vector<KeySequence> TerminalDatabase::KeySequences() const {
  static constexpr struct {
    const char* cap;
    KeyEvent key;
  } kKeys[] = {
      {"kcuu1", {0, 72}}, {"kcud1", {0, 80}}, {"kcub1", {0, 75}}, {"kcuf1", {0, 77}},
      {"khome", {0, 71}}, {"kend", {0, 79}},  {"kpp", {0, 73}},   {"knp", {0, 81}},
      {"kich1", {0, 82}}, {"kdch1", {0, 83}}, {"kcbt", {0, 15}},  {"kf1", {0, 59}},
      {"kf2", {0, 60}},   {"kf3", {0, 61}},   {"kf4", {0, 62}},   {"kf5", {0, 63}},
      {"kf6", {0, 64}},   {"kf7", {0, 65}},   {"kf8", {0, 66}},   {"kf9", {0, 67}},
      {"kf10", {0, 68}},  {"kf11", {0, 133}}, {"kf12", {0, 134}},
  };
  std::vector<KeySequence> out;
  for (const auto& k : kKeys) {
    // The strings are taken raw, since these bytes come from the terminal and need no padding. A
    // key the entry lacks is left out, so no empty sequence reaches the decoder.
    std::string bytes = Raw(k.cap);
    if (!bytes.empty()) out.push_back({std::move(bytes), k.key});
  }
  return out;
}

}  // namespace dacfg
