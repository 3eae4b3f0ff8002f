// SPDX-License-Identifier: MIT
#include "door/door.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/ansi_bbs.hpp"
#include "platform/signals.hpp"

namespace dacfg {

Door::Door(int input_fd, int output_fd)
    : Platform(input_fd, output_fd), output_(std::make_unique<DoorOutput>(output_fd)) {}

bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<Door> Door::Open(const DoorOptions& options) {
  std::unique_ptr<Door> d;
  if (options.socket >= 0) {
    if (!IsOpenSocket(options.socket)) throw PlatformError("the caller's socket is not open");
    d.reset(new Door(options.socket, options.socket));
  } else {
    if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0) {
      throw PlatformError("a door needs standard input and output open");
    }
    d.reset(new Door(STDIN_FILENO, STDOUT_FILENO));
    d->TakeTerminalModes(STDIN_FILENO);  // a BBS that runs its doors on a pseudo-terminal
  }
  // A BBS terminal: code page 437 unless the command line says otherwise.
  const Charset chosen = options.charset.value_or(Charset::kCp437);
  d->decoder_ = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
  for (const auto& [bytes, key] : AnsiBbsKeySequences()) d->decoder_.AddSequence(bytes, key);
  d->decoder_.ReadCursorReports();
  d->decoder_.JoinTelnetLineEnds();
  TerminalCaps caps = AnsiBbsCaps();
  ApplyCharset(caps, chosen);
  d->writer_ = std::make_unique<ScreenWriter>(std::move(caps));
  // Ten bits a byte on the line: a start bit, eight, a stop bit.
  d->SetLineRate(options.baud / 10);
  OpenSignalPipe();
  d->InstallHandlers();
  if (options.telnet) {
    d->telnet_ = std::make_unique<Telnet>();
    d->input_.SetFilter(*d->telnet_);
    d->Write(d->telnet_->Opening());
  }
  return d;
}

void Door::Start() {
  EnterProgramMode();
  AwaitSize();
}

void Door::Notice(std::string_view text, Duration wait) {
  // Raw, so that one key ends the wait on a pseudo-terminal too; as found
  // again however the wait ends.
  RawModes(true);
  struct ModesBack {
    Door& door;
    ~ModesBack() { door.RawModes(false); }
  } modes_back{*this};
  Emit(text);
  const Duration until = Now() + wait;
  for (Duration now = Now(); now < until; now = Now()) {
    Service(until - now);
    if (decoder_.HasPendingBytes() && decoder_.Next(Now())) break;
  }
}

Door::~Door() { RestoreAtCursor(); }

void Door::InstallHandlers() {
  Platform::InstallHandlers();
  // A caller who hangs up is seen as a write error (EPIPE), not a signal
  // that ends the program.
  signal(SIGPIPE, SIG_IGN);
}

void Door::AwaitSize() {
  // The caller's answer, or 80 x 25 after kDoorSizeWait. Keys typed
  // meanwhile are kept.
  AskSize();
  const Duration until = Now() + kDoorSizeWait;
  while (question_open_) {
    const Duration now = Now();
    if (now >= until) break;
    Service(until - now);
    while (held_keys_.size() < kInputBound && decoder_.HasPendingBytes()) {
      const std::optional<KeyEvent> key = decoder_.Next(Now());
      TakeSizeAnswer();
      if (!key) break;
      held_keys_.push_back(*key);
    }
  }
  if (!SizeKnown()) SetSize(kRows, kColumns);
}

void Door::AskSize() {
  question_open_ = true;
  asked_at_ = Now();
  Emit(kSizeQuestion);
  writer_->Invalidate();  // the question moved the cursor
}

void Door::TakeSizeAnswer() {
  const std::optional<std::pair<int, int>> size = decoder_.TakeCursorReport();
  // A report nobody asked for (xterm sends Shift+F3 as ESC [ 1 ; 2 R) is
  // no answer; a late answer to an open question is.
  if (!size || !question_open_) return;
  SizeGiven(size->first, size->second);
}

void Door::SizeGiven(int rows, int columns) {
  question_open_ = false;
  const bool was_ok = SizeOk();
  SetSize(rows, columns);
  if (was_ok != SizeOk() || NoticeShown()) Redraw();
}

void Door::InputRead() {
  if (!telnet_) return;
  if (const std::string replies = telnet_->TakeReplies(); !replies.empty()) Write(replies);
  // The client's window size: the answer to the size question, and later a
  // resize, which no signal brings through a door.
  if (const auto size = telnet_->TakeWindowSize()) SizeGiven(size->first, size->second);
}

std::optional<KeyEvent> Door::TakeHeldKey() {
  const KeyEvent key = held_keys_.front();
  held_keys_.pop_front();
  return key;
}

void Door::WhileTooSmall() {
  // No resize signal comes through a door: the keys typed are dropped and
  // the size asked again.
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

std::string Door::TooSmallNotice() const {
  // No resize signal comes through a door: a key asks again.
  return Platform::TooSmallNotice() + " Then press a key.";
}

void Door::Send(std::string_view bytes) {
  if (!telnet_) {
    Write(bytes);
    return;
  }
  escaped_.clear();
  telnet_->Escape(bytes, escaped_);
  Write(escaped_);
}

void Door::Write(std::string_view bytes) {
  if (output_lost_) throw TerminationRequested{129};
  if (!output_->Write(bytes, kDoorWriteDeadline, SignalPipe(), [this] { TakeSignals(); })) {
    output_lost_ = true;  // the caller hung up, or stopped reading
    throw TerminationRequested{129};
  }
}

void Door::SendLast(std::string_view bytes) {
  if (output_lost_) return;
  escaped_.clear();
  if (telnet_) telnet_->Escape(bytes, escaped_);
  output_->Write(telnet_ ? escaped_ : bytes, std::chrono::milliseconds(200), -1, [] {});
}

}  // namespace dacfg
