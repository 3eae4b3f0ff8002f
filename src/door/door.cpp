// SPDX-License-Identifier: MIT
#include "door/door.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ansi_bbs.hpp"
#include "platform/signals.hpp"

namespace dacfg {

Door::Door(int input_fd, int output_fd, bool telnet)
    : connection_(input_fd, output_fd),
      output_(connection_),
      input_(connection_.input()),
      telnet_(telnet ? std::make_unique<Telnet>() : nullptr) {
  if (telnet_) input_.SetFilter(*telnet_);
}

bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<Platform> Door::Open(const DoorOptions& options) {
  PlatformParts parts;
  std::unique_ptr<Door> door;
  if (options.socket >= 0) {
    if (!IsOpenSocket(options.socket)) throw PlatformError("the caller's socket is not open");
    door.reset(new Door(options.socket, options.socket, options.telnet));
  } else {
    if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0) {
      throw PlatformError("a door needs standard input and output open");
    }
    door.reset(new Door(STDIN_FILENO, STDOUT_FILENO, options.telnet));
    parts.modes.Take(STDIN_FILENO);  // a BBS that runs its doors on a pseudo-terminal
  }
  // A BBS terminal: code page 437 unless the command line says otherwise.
  const Charset chosen = options.charset.value_or(Charset::kCp437);
  parts.decoder = KeyDecoder(chosen == Charset::kUtf8, EscapeDelay());
  for (const auto& [bytes, key] : AnsiBbsKeySequences()) parts.decoder.AddSequence(bytes, key);
  parts.decoder.ReadCursorReports();
  parts.decoder.JoinTelnetLineEnds();
  parts.caps = AnsiBbsCaps();
  ApplyCharset(parts.caps, chosen);
  // Ten bits a byte on the line: a start bit, eight, a stop bit.
  parts.line_rate = options.baud / 10;
  // A caller who hangs up is seen as a write error (EPIPE), not a signal
  // that ends the program.
  parts.broken_pipe_hangs_up = true;
  Door& link = *door;
  parts.link = std::move(door);
  auto platform = std::make_unique<Platform>(std::move(parts));
  // A caller already gone is found by the platform's first write, which
  // still takes the keys the caller sent.
  if (link.telnet_) link.Write(link.telnet_->Opening());
  return platform;
}

InputState Door::Read(KeyDecoder& decoder) {
  const InputState state = input_.Read(decoder);
  if (state == InputState::kEnded || !telnet_) return state;
  // Once the output is lost the replies go nowhere, and the keys are still
  // read.
  const bool lost_before = output_lost_;
  if (const std::string replies = telnet_->TakeReplies(); !replies.empty() && !Write(replies)) {
    if (!lost_before) return InputState::kEnded;
  }
  // The client's window size: the answer to the size question, and later a
  // resize, which no signal brings through a door.
  if (const auto size = telnet_->TakeWindowSize()) told_size_ = {size->first, size->second};
  return state;
}

std::optional<ScreenSize> Door::TakeToldSize() {
  std::optional<ScreenSize> size = told_size_;
  told_size_.reset();
  return size;
}

bool Door::Send(std::string_view bytes) {
  if (!telnet_) return Write(bytes);
  escaped_.clear();
  telnet_->Escape(bytes, escaped_);
  return Write(escaped_);
}

bool Door::Write(std::string_view bytes) {
  if (output_lost_) return false;
  // A hang-up (SIGHUP) gives up a write the caller does not take.
  const auto on_wake = [] {
    TakeSignals();
    return !HungUp();
  };
  if (!output_.Write(bytes, kDoorWriteDeadline, SignalPipe(), on_wake)) {
    output_lost_ = true;  // the caller hung up, or stopped reading
  }
  return !output_lost_;
}

void Door::SendLast(std::string_view bytes) {
  if (output_lost_) return;
  escaped_.clear();
  if (telnet_) telnet_->Escape(bytes, escaped_);
  output_.Write(telnet_ ? escaped_ : bytes, std::chrono::milliseconds(200), -1,
                [] { return true; });
}

}  // namespace dacfg
