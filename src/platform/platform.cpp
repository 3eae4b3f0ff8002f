// SPDX-License-Identifier: MIT
#include "platform/platform.hpp"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/signals.hpp"

namespace dacfg {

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

Platform::Platform(int input_fd, int output_fd)
    : input_(input_fd), output_fd_(output_fd), pacing_(output_fd) {}

void Platform::SetLineRate(long bytes_per_second) {
  pacing_ = LinePacing(output_fd_, bytes_per_second);
}

void Platform::Emit(std::string_view bytes, bool unasked) {
  Send(bytes);
  pacing_.Sent(bytes.size(), Now(), unasked);
}

bool Platform::TakeTerminalModes(int fd) {
  termios modes{};
  if (isatty(fd) == 0 || tcgetattr(fd, &modes) != 0) return false;
  saved_modes_ = modes;
  modes_fd_ = fd;
  KeepModesForFault(fd, modes);
  return true;
}

void Platform::InstallHandlers() { InstallSignalHandlers(); }

std::string Platform::TooSmallNotice() const {
  return "dacfg needs a terminal of at least 80 x 25; this one is " + std::to_string(columns_) +
         " x " + std::to_string(rows_) + ". Please enlarge it.";
}

void Platform::RawModes(bool on) {
  if (!saved_modes_) return;
  if (!on) {
    tcsetattr(modes_fd_, TCSANOW, &*saved_modes_);
    return;
  }
  termios raw = *saved_modes_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(modes_fd_, TCSADRAIN, &raw);
}

void Platform::EnterProgramMode() {
  RawModes(true);
  active_ = true;
  const TerminalCaps& caps = writer_->caps();
  KeepBytesForFault(output_fd_, caps.sgr0 + caps.leave_alternate + caps.show_cursor);
  Send(caps.enable_alternate + caps.hide_cursor);
  writer_->Invalidate();
}

void Platform::LeaveProgramMode() {
  if (!active_) return;
  active_ = false;
  std::string out = writer_->ResetColours();
  if (SizeOk() && !notice_shown_ && !teletype_) {
    out += writer_->MoveCursor(cursor_row_, cursor_column_);
  }
  out += writer_->caps().show_cursor;
  SendLast(out);
  RawModes(false);
}

void Platform::Restore(int cursor_row, int cursor_column) {
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_) return;
  LeaveProgramMode();
  RemoveSignalHandlers();
}

void Platform::TakeSignals() {
  const SignalsTaken taken = DrainSignalPipe();
  if (ending_signal_ == 0) ending_signal_ = taken.ending;
  pending_signals_ |= taken.answered;
  if (ending_signal_ != 0) {
    pending_signals_ = 0;
    throw TerminationRequested{128 + ending_signal_};
  }
}

void Platform::HandleSignals() {
  TakeSignals();  // ends the program when one of them asks for it
  const std::uint32_t sigs = pending_signals_;
  pending_signals_ = 0;
  if ((sigs & (1u << SIGTSTP)) != 0) {
    // Stopped from outside: hand the screen back, stop, take it again.
    LeaveProgramMode();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    InstallHandlers();
    EnterProgramMode();
    Resumed();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGCONT)) != 0 && active_) {
    // Continued after a stop we did not see: the screen may have been
    // changed meanwhile.
    EnterProgramMode();
    Resumed();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGWINCH)) != 0) SizeChanged();
}

void Platform::Present(const Grid& grid, int cursor_row, int cursor_column) {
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
      Emit(writer_->ResetColours() + writer_->caps().clear + TooSmallNotice());
      notice_shown_ = true;
      writer_->Invalidate();
    }
    return;
  }
  // An update no key asked for waits while the line is still busy with what
  // went before; the rows it would have sent are kept for the next one.
  const bool unasked = !answer_due_;
  if (unasked && !pacing_.MaySendUnasked(Now())) {
    held_back_ = true;
    grid_ = grid;
    grid_kept_ = true;
    return;
  }
  held_back_ = false;
  notice_shown_ = false;
  grid_kept_ = false;
  update_.clear();
  writer_->Update(grid, update_, changed_rows_);
  changed_rows_ = 0;
  if (!update_.empty()) Emit(update_, unasked);
  if (answer_due_) sent_since_key_ = true;
}

void Platform::Redraw() {
  writer_->Invalidate();
  notice_shown_ = false;
  if (!have_grid_) return;
  const Grid grid = grid_kept_ ? grid_ : writer_->shown();
  Present(grid, cursor_row_, cursor_column_);
}

void Platform::Teletype(std::string_view text) {
  if (!active_ || (have_grid_ && !teletype_)) return;  // a screen is up: the grid shows it
  teletype_ = true;
  // The program's own report; anything else would show as a '?'.
  std::string out;
  for (const char c : text) {
    out.push_back(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F) ? c : '?');
  }
  Emit(out);
}

void Platform::Bell() {
  if (active_) Emit(writer_->caps().ring);
}

void Platform::ReadInput() {
  if (input_.Read(decoder_) == InputState::kEnded) {
    throw TerminationRequested{129};  // end of input or the screen gone
  }
  InputRead();
}

bool Platform::Service(std::optional<Duration> timeout, Duration* left) {
  // select, not poll: on Linux it leaves in the timeout the time not slept,
  // so a pause needs no clock reading around its wait.
  const int input = input_.fd();
  fd_set fds;
  FD_ZERO(&fds);
  // With a full backlog the input is not watched (it is not read until the
  // backlog is decoded), only the signals.
  const bool watch_input = HasRoomToRead(decoder_);
  if (watch_input) FD_SET(input, &fds);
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
  const int ready = select(std::max(input, SignalPipe()) + 1, &fds, nullptr, nullptr, limit);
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
  // Quiet only when the input was watched: with a full backlog it was not
  // looked at.
  const bool quiet = ready == 0 && pending_signals_ == 0 && watch_input;
  if ((ready > 0 && FD_ISSET(SignalPipe(), &fds)) || pending_signals_ != 0) HandleSignals();
  if (ready > 0 && watch_input && FD_ISSET(input, &fds)) ReadInput();
  return quiet;
}

std::optional<KeyEvent> Platform::TakeKey() {
  // A pause that has just ended with nothing from the input or the signals
  // answers for this look at the keyboard: the animation's step asks right
  // after its last pause, with only prints into the grid in between, and
  // costs no system call for it. Otherwise (and every other time) the input
  // is asked.
  if (quiet_) {
    quiet_ = false;
  } else {
    Service(Duration::zero());
  }
  std::optional<KeyEvent> key;
  if (!SizeOk()) {  // keys wait until the screen can be seen
    WhileTooSmall();
  } else if (HasHeldKey()) {
    key = TakeHeldKey();
  } else if (decoder_.HasPendingBytes()) {
    key = decoder_.Next(Now());
    Decoded();
  }
  if (key) {
    answer_due_ = true;
    sent_since_key_ = false;
  } else if (sent_since_key_) {
    answer_due_ = false;  // answered: the program looks for the next key
  }
  return key;
}

void Platform::WaitForInput(std::optional<Duration> limit) {
  quiet_ = false;
  std::optional<Duration> timeout = limit;
  if (held_back_) {
    const Duration look = pacing_.NextLook(Now());
    timeout = timeout ? std::min(*timeout, look) : look;
  }
  if (HasHeldKey() && SizeOk()) timeout = Duration::zero();
  if (const auto pending = decoder_.TimeUntilComplete(Now()); pending && SizeOk()) {
    timeout = timeout ? std::min(*timeout, *pending) : *pending;
  }
  Service(timeout);
}

void Platform::Pause(Duration d) {
  // The wait's own timeout counts the time down: the clock is not read.
  Duration left = d;
  bool quiet = false;
  while (left > Duration::zero()) quiet = Service(left, &left);
  quiet_ = quiet;
}

}  // namespace dacfg
