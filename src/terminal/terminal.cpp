// SPDX-License-Identifier: MIT
#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "terminal/ansi_bbs.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_database.hpp"

namespace dacfg {

namespace {

Duration Now() { return MonotonicNow(); }

// What TERM names; empty when it is not set.
std::string TermName() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

// The Escape wait: ESCDELAY milliseconds (0 to 60000) where it is set, as
// for every program on the terminal library; kEscapeDelay otherwise.
Duration EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelay;
  long ms = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kEscapeDelay;
    ms = std::min(ms * 10 + (*c - '0'), 60000L);
  }
  return std::chrono::milliseconds(ms);
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

Terminal::Terminal() : decoder_(true) {}

std::unique_ptr<Terminal> Terminal::Open(std::optional<Charset> charset, std::string* error,
                                         const TerminalOptions& options) {
  if (options.door) {
    if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0) {
      *error = "a door needs standard input and output open";
      return nullptr;
    }
    std::unique_ptr<Terminal> t(new Terminal());
    t->door_ = true;
    t->tty_ = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &t->saved_) == 0;
    if (t->tty_) KeepModesForFault(t->saved_);
    // A BBS terminal: code page 437 unless the command line says otherwise.
    const Charset chosen = charset.value_or(Charset::kCp437);
    t->decoder_ = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
    for (const auto& [bytes, key] : AnsiBbsKeySequences()) t->decoder_.AddSequence(bytes, key);
    t->decoder_.ReadCursorReports();
    t->decoder_.JoinTelnetLineEnds();
    TerminalCaps caps = AnsiBbsCaps();
    ApplyCharset(caps, chosen);
    t->writer_ = std::make_unique<ScreenWriter>(std::move(caps));
    t->output_ = std::make_unique<DoorOutput>(STDOUT_FILENO);
    if (!OpenSignalPipe(error)) return nullptr;
    t->InstallHandlers();
    t->EnterProgramMode();
    // The caller's answer, or 80 x 25 after kDoorSizeWait. Keys typed
    // meanwhile are kept.
    t->AskSize();
    const Duration until = Now() + kDoorSizeWait;
    while (t->question_open_) {
      const Duration now = Now();
      if (now >= until) break;
      t->Service(until - now);
      while (t->held_keys_.size() < kInputBound && t->decoder_.HasPendingBytes()) {
        const std::optional<KeyEvent> key = t->decoder_.Next(Now());
        t->TakeSizeAnswer();
        if (!key) break;
        t->held_keys_.push_back(*key);
      }
    }
    if (t->rows_ == 0) {
      t->rows_ = kRows;
      t->columns_ = kColumns;
    }
    return t;
  }
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    *error =
        "standard input and output must be a terminal: over SSH, ssh -t; from a BBS, "
        "dacfg --door";
    return nullptr;
  }
  std::unique_ptr<Terminal> t(new Terminal());
  if (tcgetattr(STDIN_FILENO, &t->saved_) != 0) {
    *error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  KeepModesForFault(t->saved_);
  std::setlocale(LC_ALL, "");
  const std::string term = TermName();
  const auto database = TerminalDatabase::Load(term, STDOUT_FILENO);
  const Charset chosen = charset.value_or(
      DefaultCharset(term, database ? database->Raw("acsc") : std::string(), LocaleIsUtf8()));
  t->decoder_ = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
  // A terminal the database does not know gets xterm's (ANSI) sequences, or,
  // when TERM names a BBS terminal, the ANSI-BBS form a door speaks: such a
  // terminal wraps at once at the last column, so its bottom-right cell must
  // never be printed, and it sends End as ESC [ K.
  const bool bbs_terminal = !database && NamesBbsTerminal(term);
  std::optional<TerminalCaps> caps = bbs_terminal ? AnsiBbsCaps() : XtermCaps();
  ApplyCharset(*caps, chosen);
  if (bbs_terminal) {
    for (const auto& [bytes, key] : AnsiBbsKeySequences()) t->decoder_.AddSequence(bytes, key);
  }
  if (database) {
    caps = database->OutputCaps(chosen, error);
    if (!caps) return nullptr;
    for (KeySequence& k : database->KeySequences()) {
      t->decoder_.AddSequence(std::move(k.bytes), k.key);
    }
  }
  t->writer_ = std::make_unique<ScreenWriter>(std::move(*caps));
  if (!OpenSignalPipe(error)) return nullptr;
  t->InstallHandlers();
  t->EnterProgramMode();
  t->QuerySize();
  return t;
}

void Terminal::InstallHandlers() {
  InstallSignalHandlers();
  // A door's caller who hangs up is seen as a write error (EPIPE), not a
  // signal that ends the program.
  if (door_) signal(SIGPIPE, SIG_IGN);
}

void Terminal::AskSize() {
  question_open_ = true;
  asked_at_ = Now();
  Write(std::string(kSizeQuestion));
  writer_->Invalidate();  // the question moved the cursor
}

void Terminal::TakeSizeAnswer() {
  const std::optional<std::pair<int, int>> size = decoder_.TakeCursorReport();
  // A report nobody asked for (xterm sends Shift+F3 as ESC [ 1 ; 2 R) is
  // no answer; a late answer to an open question is.
  if (!size || !question_open_) return;
  question_open_ = false;
  const bool was_ok = SizeOk();
  rows_ = size->first;
  columns_ = size->second;
  if (was_ok != SizeOk() || notice_shown_) Redraw();
}

void Terminal::DropKeysWhileTooSmall() {
  bool typed = !held_keys_.empty();
  held_keys_.clear();
  while (decoder_.HasPendingBytes()) {
    const std::optional<KeyEvent> key = decoder_.Next(Now());
    TakeSizeAnswer();
    if (!key) break;
    typed = true;
  }
  if (typed && !SizeOk() && (!question_open_ || Now() - asked_at_ >= kDoorSizeWait)) AskSize();
}

Terminal::~Terminal() { Restore(cursor_row_, cursor_column_); }

void Terminal::EnterProgramMode() {
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tty_) tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  active_ = true;
  const TerminalCaps& caps = writer_->caps();
  const std::string restore = caps.sgr0 + caps.leave_alternate + caps.show_cursor;
  KeepBytesForFault(restore);
  Write(writer_->caps().enable_alternate + writer_->caps().hide_cursor);
  writer_->Invalidate();
}

void Terminal::LeaveProgramMode() {
  if (!active_) return;
  active_ = false;
  std::string out = writer_->ResetColours();
  if (SizeOk() && !notice_shown_ && !teletype_) {
    out += writer_->MoveCursor(cursor_row_, cursor_column_);
  }
  out += writer_->caps().show_cursor;
  // A terminal that takes no output is not waited for.
  if (door_) {
    if (!output_lost_) output_->Write(out, std::chrono::milliseconds(200), -1, [] {});
  } else {
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&p, 1, 200) > 0 && (p.revents & POLLOUT) != 0) {
      [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, out.data(), out.size());
    }
  }
  if (tty_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

void Terminal::Restore(int cursor_row, int cursor_column) {
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_) return;
  LeaveProgramMode();
  RemoveSignalHandlers();
}

void Terminal::Write(const std::string& bytes) {
  if (door_) {
    if (output_lost_) throw TerminationRequested{129};
    if (!output_->Write(bytes, kDoorWriteDeadline, SignalPipe(), [this] { TakeSignals(); })) {
      output_lost_ = true;  // the caller hung up, or stopped reading
      throw TerminationRequested{129};
    }
    return;
  }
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
    active_ = false;  // the terminal is gone
    throw TerminationRequested{129};
  }
}

void Terminal::TakeSignals() {
  const SignalsTaken taken = DrainSignalPipe();
  if (ending_signal_ == 0) ending_signal_ = taken.ending;
  pending_signals_ |= taken.answered;
  if (ending_signal_ != 0) {
    pending_signals_ = 0;
    throw TerminationRequested{128 + ending_signal_};
  }
}

void Terminal::QuerySize() {
  if (door_) return;  // the size the caller gave stands
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    columns_ = ws.ws_col;
  } else {
    rows_ = kRows;  // unknown: assume the screen fits
    columns_ = kColumns;
  }
}

void Terminal::Present(const Grid& grid, int cursor_row, int cursor_column) {
  have_grid_ = true;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_ || teletype_ || !SizeOk()) {
    // Not shown now: kept for the redraw. (When it is shown, the writer
    // keeps it.)
    grid_ = grid;
    grid_kept_ = true;
  }
  if (!active_ || teletype_) return;
  if (!SizeOk()) {
    if (!notice_shown_) {
      std::string notice = "dacfg needs a terminal of at least 80 x 25; this one is " +
                           std::to_string(columns_) + " x " + std::to_string(rows_) +
                           ". Please enlarge it.";
      // No resize signal comes through a door: a key asks again.
      if (door_) notice += " Then press a key.";
      Write(writer_->ResetColours() + writer_->caps().clear + notice);
      notice_shown_ = true;
      writer_->Invalidate();
    }
    return;
  }
  notice_shown_ = false;
  grid_kept_ = false;
  update_.clear();
  writer_->Update(grid, update_, changed_rows_);
  changed_rows_ = 0;
  if (!update_.empty()) Write(update_);
}

void Terminal::Redraw() {
  writer_->Invalidate();
  notice_shown_ = false;
  if (!have_grid_) return;
  const Grid grid = grid_kept_ ? grid_ : writer_->shown();
  Present(grid, cursor_row_, cursor_column_);
}

void Terminal::Teletype(std::string_view text) {
  if (!active_ || (have_grid_ && !teletype_)) return;  // a screen is up: the grid shows it
  teletype_ = true;
  // The program's own report; anything else would show as a '?'.
  std::string out;
  for (const char c : text) {
    out.push_back(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F) ? c : '?');
  }
  Write(out);
}

void Terminal::Bell() {
  if (active_) Write(writer_->caps().ring);
}

void Terminal::HandleSignals() {
  TakeSignals();  // ends the program when one of them asks for it
  const std::uint32_t sigs = pending_signals_;
  pending_signals_ = 0;
  if ((sigs & (1u << SIGTSTP)) != 0) {
    // Stopped from outside: hand the terminal back, stop, take it again.
    LeaveProgramMode();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    InstallHandlers();
    EnterProgramMode();
    QuerySize();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGCONT)) != 0 && active_) {
    // Continued after a stop we did not see: the terminal may have been
    // changed meanwhile.
    EnterProgramMode();
    QuerySize();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGWINCH)) != 0) {
    QuerySize();
    Redraw();
  }
}

void Terminal::ReadInput() {
  if (input_.Read(decoder_) == InputState::kEnded) {
    throw TerminationRequested{129};  // end of input or the terminal gone
  }
}

bool Terminal::Service(std::optional<Duration> timeout, Duration* left) {
  // select, not poll: on Linux it leaves in the timeout the time not slept,
  // so a pause needs no clock reading around its wait.
  fd_set fds;
  FD_ZERO(&fds);
  // With a full backlog the terminal is not watched (its input is not read
  // until the backlog is decoded), only the signals.
  const bool watch_input = HasRoomToRead(decoder_);
  if (watch_input) FD_SET(STDIN_FILENO, &fds);
  FD_SET(SignalPipe(), &fds);
  timeval tv{};
  timeval* limit = nullptr;
  // Signals taken during a write wait for us: no sleep then, and the time
  // asked for is still to come.
  const bool signals_waiting = pending_signals_ != 0;
  if (timeout || signals_waiting) {
    const auto us = signals_waiting ? 0 : std::max<Duration::rep>(0, timeout->count());
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    limit = &tv;
  }
  const int ready = select(std::max(STDIN_FILENO, SignalPipe()) + 1, &fds, nullptr, nullptr, limit);
  const int error = ready < 0 ? errno : 0;
  if (left != nullptr) {
    if (signals_waiting) {
      *left = timeout.value_or(Duration::zero());
    } else if (ready == 0 || limit == nullptr || (ready < 0 && error != EINTR)) {
      *left = Duration::zero();
    } else {
      *left = Duration(static_cast<Duration::rep>(tv.tv_sec) * 1000000 + tv.tv_usec);
    }
  }
  // Quiet only when the terminal was watched: with a full backlog its input
  // was not looked at.
  const bool quiet = ready == 0 && pending_signals_ == 0 && watch_input;
  if ((ready > 0 && FD_ISSET(SignalPipe(), &fds)) || pending_signals_ != 0) HandleSignals();
  if (ready > 0 && watch_input && FD_ISSET(STDIN_FILENO, &fds)) ReadInput();
  return quiet;
}

std::optional<KeyEvent> Terminal::TakeKey() {
  // A pause that has just ended with nothing from the terminal or the
  // signals answers for this look at the keyboard: the animation's step asks
  // right after its last pause, with only prints into the grid in between,
  // and costs no system call for it. Otherwise (and every other time) the
  // terminal is asked.
  if (quiet_) {
    quiet_ = false;
  } else {
    Service(Duration::zero());
  }
  if (!SizeOk()) {  // keys wait until the screen can be seen
    if (door_) DropKeysWhileTooSmall();
    return std::nullopt;
  }
  if (!held_keys_.empty()) {
    const KeyEvent key = held_keys_.front();
    held_keys_.pop_front();
    return key;
  }
  if (!decoder_.HasPendingBytes()) return std::nullopt;
  const std::optional<KeyEvent> key = decoder_.Next(Now());
  if (door_) TakeSizeAnswer();
  return key;
}

void Terminal::WaitForInput(std::optional<Duration> limit) {
  quiet_ = false;
  std::optional<Duration> timeout = limit;
  if (!held_keys_.empty() && SizeOk()) timeout = Duration::zero();
  if (const auto pending = decoder_.TimeUntilComplete(Now()); pending && SizeOk()) {
    timeout = timeout ? std::min(*timeout, *pending) : *pending;
  }
  Service(timeout);
}

void Terminal::Pause(Duration d) {
  // The wait's own timeout counts the time down: the clock is not read.
  Duration left = d;
  bool quiet = false;
  while (left > Duration::zero()) quiet = Service(left, &left);
  quiet_ = quiet;
}

}  // namespace dacfg
