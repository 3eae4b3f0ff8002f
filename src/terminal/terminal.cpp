// SPDX-License-Identifier: MIT
#include "terminal/terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/ansi_bbs.hpp"
#include "platform/signals.hpp"
#include "terminal/charset_choice.hpp"
#include "terminal/terminal_database.hpp"

namespace dacfg {

namespace {

// What TERM names; empty when it is not set.
std::string TermName() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

Terminal::Terminal() : connection_(STDIN_FILENO, STDOUT_FILENO), input_(connection_.input()) {}

std::unique_ptr<Platform> Terminal::Open(std::optional<Charset> charset) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw PlatformError(
        "standard input and output must be a terminal: over SSH, ssh -t; from a BBS, "
        "dacfg --door");
  }
  PlatformParts parts;
  if (!parts.modes.Take(STDIN_FILENO)) {
    throw PlatformError(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  // The character set is all the program takes from the locale: loading the
  // other categories' files too cost the start a fifth of a millisecond.
  std::setlocale(LC_CTYPE, "");
  const std::string term = TermName();
  const auto database = TerminalDatabase::Load(term, STDOUT_FILENO);
  const Charset chosen = charset.value_or(
      DefaultCharset(term, database ? database->Raw("acsc") : std::string(), LocaleIsUtf8()));
  parts.decoder = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
  // A terminal the database does not know gets xterm's (ANSI) sequences, or,
  // when TERM names a BBS terminal, the ANSI-BBS form: such a terminal wraps
  // at once at the last column, so its bottom-right cell must never be
  // printed, and it sends End as ESC [ K.
  const bool bbs_terminal = !database && NamesBbsTerminal(term);
  parts.caps = bbs_terminal ? AnsiBbsCaps() : XtermCaps();
  ApplyCharset(parts.caps, chosen);
  if (bbs_terminal) {
    for (const auto& [bytes, key] : AnsiBbsKeySequences()) parts.decoder.AddSequence(bytes, key);
  }
  if (database) {
    parts.caps = database->OutputCaps(chosen);
    for (KeySequence& k : database->KeySequences()) {
      parts.decoder.AddSequence(std::move(k.bytes), k.key);
    }
  }
  parts.link.reset(new Terminal());
  auto platform = std::make_unique<Platform>(std::move(parts));
  platform->Start();
  return platform;
}

bool Terminal::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(connection_.output(), bytes.data() + done, bytes.size() - done);
    // A write cut short or interrupted: maybe a signal. After a hang-up the
    // terminal is waited for a moment only.
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      if (done < bytes.size() && !SignalsLeaveRoom()) return false;
      continue;
    }
    if (errno == EINTR) {
      if (!SignalsLeaveRoom()) return false;
      continue;
    }
    if (errno == EAGAIN) {
      pollfd p{connection_.output(), POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return false;  // the terminal is gone
  }
  return true;
}

bool Terminal::TakesOutputSoon() const {
  pollfd p{connection_.output(), POLLOUT, 0};
  return poll(&p, 1, 200) > 0 && (p.revents & POLLOUT) != 0;
}

bool Terminal::SignalsLeaveRoom() const {
  TakeSignals();
  return !HungUp() || TakesOutputSoon();
}

void Terminal::SendLast(std::string_view bytes) {
  // A terminal that takes no output is not waited for.
  if (TakesOutputSoon()) {
    [[maybe_unused]] const ssize_t n = write(connection_.output(), bytes.data(), bytes.size());
  }
}

std::optional<ScreenSize> Terminal::WindowSize() {
  winsize ws{};
  if (ioctl(connection_.output(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    return ScreenSize{ws.ws_row, ws.ws_col};
  }
  return ScreenSize{kRows, kColumns};  // unknown: assume the screen fits
}

}  // namespace dacfg
