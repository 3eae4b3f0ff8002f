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

Terminal::Terminal() : Platform(STDIN_FILENO, STDOUT_FILENO) {}

std::unique_ptr<Terminal> Terminal::Open(std::optional<Charset> charset) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw PlatformError(
        "standard input and output must be a terminal: over SSH, ssh -t; from a BBS, "
        "dacfg --door");
  }
  std::unique_ptr<Terminal> t(new Terminal());
  if (!t->TakeTerminalModes(STDIN_FILENO)) {
    throw PlatformError(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  // The character set is all the program takes from the locale: loading the
  // other categories' files too cost the start a fifth of a millisecond.
  std::setlocale(LC_CTYPE, "");
  const std::string term = TermName();
  const auto database = TerminalDatabase::Load(term, STDOUT_FILENO);
  const Charset chosen = charset.value_or(
      DefaultCharset(term, database ? database->Raw("acsc") : std::string(), LocaleIsUtf8()));
  t->decoder_ = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
  // A terminal the database does not know gets xterm's (ANSI) sequences, or,
  // when TERM names a BBS terminal, the ANSI-BBS form: such a terminal wraps
  // at once at the last column, so its bottom-right cell must never be
  // printed, and it sends End as ESC [ K.
  const bool bbs_terminal = !database && NamesBbsTerminal(term);
  TerminalCaps caps = bbs_terminal ? AnsiBbsCaps() : XtermCaps();
  ApplyCharset(caps, chosen);
  if (bbs_terminal) {
    for (const auto& [bytes, key] : AnsiBbsKeySequences()) t->decoder_.AddSequence(bytes, key);
  }
  if (database) {
    caps = database->OutputCaps(chosen);
    for (KeySequence& k : database->KeySequences()) {
      t->decoder_.AddSequence(std::move(k.bytes), k.key);
    }
  }
  t->writer_ = std::make_unique<ScreenWriter>(std::move(caps));
  OpenSignalPipe();
  t->InstallHandlers();
  t->EnterProgramMode();
  t->QuerySize();
  return t;
}

Terminal::~Terminal() { RestoreAtCursor(); }

void Terminal::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      if (done < bytes.size()) TakeSignals();  // a short write: maybe a signal
      continue;
    }
    if (errno == EINTR) {
      TakeSignals();
      continue;
    }
    if (errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    Lost();  // the terminal is gone
    throw TerminationRequested{129};
  }
}

void Terminal::SendLast(std::string_view bytes) {
  // A terminal that takes no output is not waited for.
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  if (poll(&p, 1, 200) > 0 && (p.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
  }
}

void Terminal::SizeChanged() {
  QuerySize();
  Redraw();
}

void Terminal::QuerySize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    SetSize(ws.ws_row, ws.ws_col);
  } else {
    SetSize(kRows, kColumns);  // unknown: assume the screen fits
  }
}

}  // namespace dacfg
