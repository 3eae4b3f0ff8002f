// SPDX-License-Identifier: MIT
#include "platform/platform.hpp"

#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/ansi_bbs.hpp"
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

Platform::Platform(PlatformParts parts)
    : link_(std::move(parts.link)),
      decoder_(std::move(parts.decoder)),
      writer_(std::move(parts.caps)),
      modes_(parts.modes),
      pacing_(link_->connection().output(), parts.line_rate),
      broken_pipe_hangs_up_(parts.broken_pipe_hangs_up) {
  OpenSignalPipe();
  InstallHandlers();
}

Platform::~Platform() { Restore(cursor_row_, cursor_column_); }

void Platform::InstallHandlers() const {
  InstallSignalHandlers();
  if (broken_pipe_hangs_up_) signal(SIGPIPE, SIG_IGN);
}

void Platform::Send(std::string_view bytes) {
  if (output_gone_) return;
  if (!link_->Send(bytes)) {
    output_gone_ = true;  // the other end hung up, or stopped reading
    TakeWaitingKeys();
  }
}

void Platform::TakeWaitingKeys() {
  // Keys the other end sent before it went may wait in the system still
  // (a socket keeps its data readable after the reset): they are read once,
  // without waiting and within the input's bound, and taken as at the end of
  // the input. After SIGHUP or the end of the input nothing more is read.
  if (!hung_up_ && !HungUp()) link_->Read(decoder_);
  hung_up_ = true;
}

void Platform::Emit(std::string_view bytes, bool unasked) {
  Send(bytes);
  if (!output_gone_) pacing_.Sent(bytes.size(), Now(), unasked);
}

void Platform::EndWhenNoKeyLeft() const {
  if (!hung_up_) return;
  if (SizeOk() && (!held_keys_.empty() || decoder_.HasPendingBytes())) return;
  throw TerminationRequested{129};  // as on a hang-up
}

void Platform::Start() {
  EnterProgramMode();
  if (const std::optional<ScreenSize> size = link_->WindowSize()) {
    size_ = *size;
  } else {
    asks_size_ = true;
    AwaitSize();
  }
  EndWhenNoKeyLeft();
}

void Platform::EnterProgramMode() {
  modes_.Raw(true);
  active_ = true;
  const TerminalCaps& caps = writer_.caps();
  KeepBytesForFault(link_->connection().output(),
                    caps.sgr0 + caps.leave_alternate + caps.show_cursor);
  Send(caps.enable_alternate + caps.hide_cursor);
  writer_.Invalidate();
}

void Platform::LeaveProgramMode() {
  if (!active_) return;
  active_ = false;
  std::string out = writer_.ResetColours();
  if (SizeOk() && !notice_shown_ && !teletype_) {
    out += writer_.MoveCursor(cursor_row_, cursor_column_);
  }
  out += writer_.caps().show_cursor;
  if (!output_gone_) link_->SendLast(out);
  modes_.Raw(false);
}

void Platform::Restore(int cursor_row, int cursor_column) {
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  if (!active_) return;
  LeaveProgramMode();
  RemoveSignalHandlers();
}

Platform::RawKeys::RawKeys(const Platform& platform) : platform_(platform) {
  if (!platform_.active_) platform_.modes_.Raw(true);
}

Platform::RawKeys::~RawKeys() {
  if (!platform_.active_) platform_.modes_.Raw(false);
}

void Platform::Say(std::string_view text) { Emit(text); }

std::optional<KeyEvent> Platform::AwaitKey(Duration wait) {
  const Duration until = Now() + wait;
  for (;;) {
    // Keys read with an earlier one (a line that sends a word in one
    // packet) are taken before anything is waited for.
    if (decoder_.HasPendingBytes()) {
      if (std::optional<KeyEvent> key = Decode()) return key;
    }
    if (hung_up_ && !decoder_.HasPendingBytes()) throw TerminationRequested{129};
    const Duration now = Now();
    if (now >= until) return std::nullopt;
    Duration limit = until - now;
    // An Escape that may start a sequence is a key of its own once its
    // wait is over.
    if (const auto pending = decoder_.TimeUntilComplete(now)) limit = std::min(limit, *pending);
    Service(limit);
  }
}

void Platform::Notice(std::string_view text, Duration wait) {
  // Raw, so that one key ends the wait on a pseudo-terminal too; as found
  // again however the wait ends.
  const RawKeys raw(*this);
  Say(text);
  AwaitKey(wait);
}

void Platform::HandleSignals() {
  TakeSignals();  // ends the program when one of them asks for it
  const std::uint32_t sigs = TakeAnsweredSignals();
  if ((sigs & (1u << SIGTSTP)) != 0) {
    // Stopped from outside: hand the screen back, stop, take it again.
    LeaveProgramMode();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    InstallHandlers();
    EnterProgramMode();
    LookAtWindow();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGCONT)) != 0 && active_) {
    // Continued after a stop we did not see: the screen may have been
    // changed meanwhile.
    EnterProgramMode();
    LookAtWindow();
    Redraw();
    return;
  }
  if ((sigs & (1u << SIGWINCH)) != 0 && LookAtWindow()) Redraw();
}

bool Platform::LookAtWindow() {
  const std::optional<ScreenSize> size = link_->WindowSize();
  if (size) size_ = *size;
  return size.has_value();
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
      Emit(writer_.ResetColours() + writer_.caps().clear + TooSmallNotice());
      notice_shown_ = true;
      writer_.Invalidate();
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
  writer_.Update(grid, update_, changed_rows_);
  changed_rows_ = 0;
  if (!update_.empty()) Emit(update_, unasked);
  if (answer_due_) sent_since_key_ = true;
}

void Platform::Redraw() {
  writer_.Invalidate();
  notice_shown_ = false;
  if (!have_grid_) return;
  const Grid grid = grid_kept_ ? grid_ : writer_.shown();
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
  if (active_) Emit(writer_.caps().ring);
}

void Platform::ReadInput() {
  if (link_->Read(decoder_) == InputState::kEnded) {
    hung_up_ = true;  // end of input or the screen gone
    return;
  }
  if (const std::optional<ScreenSize> size = link_->TakeToldSize()) SizeGiven(*size);
  if (link_->TakeAreYouThere()) AnswerAreYouThere();
}

void Platform::AnswerAreYouThere() {
  // Telnet's "are you there" asks for visible evidence that the program
  // runs. The screens fill the caller's screen, so the answer covers the
  // right end of the bottom row, where the screens keep the least: "[Yes]"
  // in black on grey, drawn through the writer so that the cursor and the
  // colours it left stay known, and the row drawn as the grid has it again
  // once the caller types a key (or the screens change it), so that the
  // answer can be read until then. With no grid shown (before the screens,
  // a notice, a report, a screen the writer will draw afresh) the answer is
  // a line of its own, and the line being typed on is shown again after it.
  if (!active_ || teletype_ || notice_shown_ || !SizeOk() || !have_grid_ ||
      !writer_.KnowsScreen()) {
    Emit("\r\n[Yes]\r\n" + typing_on_);
    return;
  }
  constexpr std::string_view kAnswer = "[Yes]";
  constexpr int kAnswerColumn = kColumns - static_cast<int>(kAnswer.size());
  Grid answered = writer_.shown();
  for (std::size_t i = 0; i < kAnswer.size(); ++i) {
    answered[kRows - 1][static_cast<std::size_t>(kAnswerColumn - 1) + i] = Cell{
        static_cast<std::uint8_t>(kAnswer[i]), AttributeOf(colour::kBlack, colour::kLightGrey)};
  }
  update_.clear();
  writer_.Update(answered, update_, std::uint32_t{1} << (kRows - 1));
  Emit(update_);
  answer_shown_ = true;
}

bool Platform::Service(std::optional<Duration> timeout, Duration* left) {
  // select, not poll: on Linux it leaves in the timeout the time not slept,
  // so a pause needs no clock reading around its wait.
  const int input = link_->connection().input();
  fd_set fds;
  FD_ZERO(&fds);
  // With a full backlog the input is not watched (it is not read until the
  // backlog is decoded), only the signals.
  const bool watch_input = !hung_up_ && HasRoomToRead(decoder_);
  if (watch_input) FD_SET(input, &fds);
  FD_SET(SignalPipe(), &fds);
  timeval tv{};
  timeval* limit = nullptr;
  // Signals taken during a write wait for us: no sleep then, and the time
  // asked for is still to come.
  const bool signals_waiting = AnsweredSignalsWaiting();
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
  const bool quiet = ready == 0 && !AnsweredSignalsWaiting() && watch_input;
  if ((ready > 0 && FD_ISSET(SignalPipe(), &fds)) || AnsweredSignalsWaiting()) HandleSignals();
  // What arrived with a hang-up is read still, once.
  hung_up_ = hung_up_ || HungUp();
  if (ready > 0 && watch_input && FD_ISSET(input, &fds)) ReadInput();
  return quiet;
}

std::optional<KeyEvent> Platform::Decode() {
  std::optional<KeyEvent> key = decoder_.Next(Now());
  TakeSizeAnswer();
  return key;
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
  } else if (!held_keys_.empty()) {
    key = held_keys_.front();
    held_keys_.pop_front();
  } else if (decoder_.HasPendingBytes()) {
    key = Decode();
  }
  if (key) {
    answer_due_ = true;
    sent_since_key_ = false;
    if (answer_shown_) changed_rows_ |= std::uint32_t{1} << (kRows - 1);
    answer_shown_ = false;
  } else {
    EndWhenNoKeyLeft();
    if (sent_since_key_) answer_due_ = false;  // answered: the program looks for the next key
  }
  return key;
}

void Platform::WaitForInput(std::optional<Duration> limit) {
  quiet_ = false;
  EndWhenNoKeyLeft();
  std::optional<Duration> timeout = limit;
  if (held_back_) {
    const Duration look = pacing_.NextLook(Now());
    timeout = timeout ? std::min(*timeout, look) : look;
  }
  if (!held_keys_.empty() && SizeOk()) timeout = Duration::zero();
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

void Platform::AwaitSize() {
  // The screen's answer, or 80 x 25 after kSizeAnswerWait. Keys typed
  // meanwhile are kept.
  AskSize();
  const Duration until = Now() + kSizeAnswerWait;
  while (question_open_ && !hung_up_) {
    const Duration now = Now();
    if (now >= until) break;
    Service(until - now);
    while (held_keys_.size() < kInputBound && decoder_.HasPendingBytes()) {
      const std::optional<KeyEvent> key = Decode();
      if (!key) break;
      held_keys_.push_back(*key);
    }
  }
  if (size_.rows <= 0) size_ = {kRows, kColumns};
}

void Platform::AskSize() {
  question_open_ = true;
  asked_at_ = Now();
  Emit(kSizeQuestion);
  writer_.Invalidate();  // the question moved the cursor
}

void Platform::TakeSizeAnswer() {
  const std::optional<std::pair<int, int>> size = decoder_.TakeCursorReport();
  // A report nobody asked for (xterm sends Shift+F3 as ESC [ 1 ; 2 R) is
  // no answer; a late answer to an open question is.
  if (!size || !question_open_) return;
  SizeGiven({size->first, size->second});
}

void Platform::SizeGiven(ScreenSize size) {
  question_open_ = false;
  const bool was_ok = SizeOk();
  size_ = size;
  if (was_ok != SizeOk() || notice_shown_) Redraw();
}

void Platform::WhileTooSmall() {
  // A screen whose size the link tells is redrawn when it grows: the keys
  // wait. One that is asked brings no news of its own: the keys typed are
  // dropped and the size asked again.
  if (!asks_size_) return;
  bool typed = !held_keys_.empty();
  held_keys_.clear();
  while (decoder_.HasPendingBytes()) {
    if (!Decode()) break;
    typed = true;
  }
  if (typed && !SizeOk() && (!question_open_ || Now() - asked_at_ >= kSizeAnswerWait)) AskSize();
}

std::string Platform::TooSmallNotice() const {
  std::string notice = "dacfg needs a terminal of at least 80 x 25; this one is " +
                       std::to_string(size_.columns) + " x " + std::to_string(size_.rows) +
                       ". Please enlarge it.";
  // An asked screen brings no news of a resize: a key asks again.
  if (asks_size_) notice += " Then press a key.";
  return notice;
}

}  // namespace dacfg
