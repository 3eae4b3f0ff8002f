// SPDX-License-Identifier: MIT
#include "e2e/door_harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A connected pair: [0] the caller's end, [1] the program's. For TCP the
// program's end is the one a listening BBS accepted.
bool Connect(Transport transport, int fds[2], std::string* error) {
  // The result is two descriptors, both close-on-exec, so a spawned program gets only the ones
  // duplicated for it. On failure, false comes back with the reason in *error.
  if (transport == Transport::kSocketPair) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) return true;
    *error = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);
  // Binding with port 0 lets the kernel pick a free port, and getsockname writes it back into
  // address. The connect below relies on that: without it, it would aim at port 0.
  bool ok = listener >= 0 && ::bind(listener, any, sizeof address) == 0 &&
            ::listen(listener, 1) == 0 && ::getsockname(listener, any, &length) == 0;
  fds[0] = ok ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && fds[0] >= 0 && ::connect(fds[0], any, sizeof address) == 0;
  // One thread can play both sides, because connect completes against the listen backlog before
  // accept4 is called.
  fds[1] = ok ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ok = ok && fds[1] >= 0;
  // The text is built before the listener is closed, since close could overwrite errno. Once one
  // step fails the later ones are skipped, so errno still belongs to the step that failed.
  if (!ok) *error = std::string("loopback connection: ") + std::strerror(errno);
  if (listener >= 0) ::close(listener);
  return ok;
}

}  // namespace

// HangUp sets its descriptors to -1 and ReadOnce does the same to errors_fd_ at end of file, so a
// test that already hung up causes no second close here.
DoorHarness::~DoorHarness() {
  FailOnSanitizerReport(errors_);
  Kill();
  HangUp();
  slow_line_.reset();
  if (errors_fd_ >= 0) ::close(errors_fd_);
}

// Builds the connection, the optional slow line and the error pipe, then spawns the door on the
// program's ends. False comes with a test failure reported at the caller's line for each setup
// step that fails here.
bool DoorHarness::Start(const DoorOptions& options, std::source_location where) {
  screen_ = test::AnsiBbsScreen(options.rows, options.columns);
  answer_size_ = options.answer_size;
  telnet_client_ = options.telnet_client;
  // fds: the caller's and the program's end of the connection; for pipes,
  // keys: the caller writes into [0], the program reads [1]; and screen: the
  // program writes into [1], the caller reads [0].
  int fds[2] = {-1, -1};
  int screen[2] = {-1, -1};
  std::string error;
  int errors[2] = {-1, -1};
  socket_ = options.transport != Transport::kPipes;
  bool connected = false;
  if (socket_) {
    connected = Connect(options.transport, fds, &error);
  } else {
    int keys[2];
    connected = ::pipe2(keys, O_CLOEXEC) == 0 && ::pipe2(screen, O_CLOEXEC) == 0;
    if (connected) {
      fds[0] = keys[1];
      fds[1] = keys[0];
    }
  }
  if (!connected || ::pipe2(errors, O_CLOEXEC) != 0) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << (error.empty() ? "pipe" : error);
    return false;
  }
  if (socket_ && options.line_rate > 0) {
    // The program's end is now the line's: the line carries between it and
    // the caller's.
    int line[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) {
      ADD_FAILURE_AT(where.file_name(), where.line()) << "socketpair: " << std::strerror(errno);
      return false;
    }
    // The chain becomes caller fds[0], accepted end fds[1], SlowLine, line[0], line[1]. Replacing
    // fds[1] afterwards makes everything below, the send buffer size included, apply to the end
    // the program really holds.
    slow_line_ =
        std::make_unique<SlowLine>(line[0], fds[1], options.line_rate, options.line_buffers);
    fds[1] = line[1];
  }
  if (options.program_send_buffer > 0) {
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &options.program_send_buffer, sizeof(int));
  }
  if (options.caller_receive_buffer > 0) {
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &options.caller_receive_buffer, sizeof(int));
  }
  // A socket serves both directions, so the two members are then the same descriptor; with pipes
  // they differ. The caller's ends are made non-blocking because ReadOnce reads until EAGAIN and
  // Send takes EAGAIN as a full buffer. The program's ends keep their own flags and stay blocking.
  to_program_ = fds[0];
  from_program_ = socket_ ? fds[0] : screen[0];
  const int program_in = fds[1];
  const int program_out = socket_ ? fds[1] : screen[1];
  errors_fd_ = errors[0];
  ::fcntl(to_program_, F_SETFL, ::fcntl(to_program_, F_GETFL) | O_NONBLOCK);
  ::fcntl(from_program_, F_SETFL, ::fcntl(from_program_, F_GETFL) | O_NONBLOCK);
  ::fcntl(errors_fd_, F_SETFL, ::fcntl(errors_fd_, F_GETFL) | O_NONBLOCK);

  std::vector<std::string> args = {DACFG_BINARY, "--door"};
  if (options.trusted_caller) args.emplace_back("--trusted-caller");
  args.insert(args.end(), options.args.begin(), options.args.end());
  const int program_errors = errors[1];
  const int inherited = options.inherited_socket;
  const auto on_the_connection = [&] {
    // The door's own session, as a BBS starts it: no controlling terminal.
    ::setsid();
    // Here the connection is passed under a given descriptor number, and standard input and output
    // go to /dev/null. If program_in already has that number, dup2 onto itself would leave
    // close-on-exec set, so the flag is cleared directly instead.
    if (inherited >= 0) {
      const int null = ::open("/dev/null", O_RDWR);
      return null >= 0 && ::dup2(null, 0) >= 0 && ::dup2(null, 1) >= 0 &&
             ::dup2(program_errors, 2) >= 0 &&
             (program_in == inherited ? ::fcntl(inherited, F_SETFD, 0)
                                      : ::dup2(program_in, inherited)) >= 0;
    }
    return ::dup2(program_in, 0) >= 0 && ::dup2(program_out, 1) >= 0 &&
           ::dup2(program_errors, 2) >= 0;
  };
  if (!Spawn(std::move(args), options.env, options.cwd, on_the_connection, where)) return false;
  ::close(program_in);
  // With a socket, program_out is program_in and is already closed. These copies must go: while
  // the test still held a writing end, ReadOnce would never see the end of the program's output or
  // errors.
  if (!socket_) ::close(program_out);
  ::close(errors[1]);
  return true;
}

// Sends everything, however many writes it takes: if 4 of 10 bytes are accepted, the remaining 6
// go round again. While the buffer is full it reads the program's output, as a program blocked on
// writing might not get round to reading its input.
void DoorHarness::Send(std::string_view bytes) {
  while (!bytes.empty() && to_program_ >= 0) {
    const ssize_t n = socket_ ? ::send(to_program_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                              : ::write(to_program_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        ReadOnce(milliseconds(10));  // keep the program's output flowing meanwhile
        if (!Running()) return;
        continue;
      }
      return;  // the program is gone; its status tells
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DoorHarness::HangUp(bool reset) {
  // Linger on with a zero timeout makes close send a TCP reset instead of an orderly end.
  if (reset && socket_ && to_program_ >= 0) {
    const linger hard{1, 0};
    ::setsockopt(to_program_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  if (from_program_ >= 0 && from_program_ != to_program_) ::close(from_program_);
  if (to_program_ >= 0) ::close(to_program_);
  to_program_ = -1;
  from_program_ = -1;
}

// Only the reading direction ends; to_program_ stays open, so Send still works.
void DoorHarness::CloseReading() {
  reading_ = false;
  if (socket_) {
    ::shutdown(from_program_, SHUT_RD);
  } else if (from_program_ >= 0) {
    ::close(from_program_);
    from_program_ = -1;
  }
}

bool DoorHarness::ReadOnce(milliseconds wait) {
  // poll skips negative descriptors, so a closed or unread side just drops out of the wait.
  pollfd p[2] = {{reading_ ? from_program_ : -1, POLLIN, 0}, {errors_fd_, POLLIN, 0}};
  if (::poll(p, 2, static_cast<int>(wait.count())) <= 0) return false;
  bool any = false;
  std::array<char, 65536> buffer;
  if (errors_fd_ >= 0 && (p[1].revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t n = ::read(errors_fd_, buffer.data(), buffer.size());
    if (n > 0) {
      errors_.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0) {
      ::close(errors_fd_);
      errors_fd_ = -1;
    }
  }
  // True means screen output arrived; error output alone still returns false.
  if (from_program_ < 0 || !reading_ || (p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
    return false;
  }
  for (;;) {
    const ssize_t n = ::read(from_program_, buffer.data(), buffer.size());
    if (n > 0) {
      const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
      raw_.append(bytes);
      screen_.Feed(telnet_client_ ? ScreenBytes(bytes) : std::string(bytes));
      any = true;
      // Replies are taken even when answer_size_ is off, and are then dropped.
      const std::string replies = screen_.TakeReplies();
      if (answer_size_ && !replies.empty()) Send(replies);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, or the program closed its end
  }
  return any;
}

// The state is a member because a sequence may be split between reads. For example, 255 251 1 goes
// through states 1, 2 and 0, lands in telnet_commands_ and yields no screen bytes, while 255 255
// yields one data byte 255.
std::string DoorHarness::ScreenBytes(std::string_view bytes) {
  // 0 data, 1 after IAC, 2 after WILL/WONT/DO/DONT, 3 in SB, 4 IAC in SB.
  constexpr unsigned char kIac = 255;
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (telnet_state_) {
      case 0:
        if (b == kIac) {
          telnet_state_ = 1;
        } else {
          out.push_back(c);
        }
        break;
      case 1:
        if (b == kIac) {
          out.push_back(c);
          telnet_state_ = 0;
          break;
        }
        telnet_commands_ += {static_cast<char>(kIac), c};
        // 255 was handled above, so 251 to 254 await an option byte, 250 opens a subnegotiation,
        // and any other command, such as 241, is complete.
        telnet_state_ = b >= 251 ? 2 : b == 250 ? 3 : 0;
        break;
      case 2:
        telnet_commands_.push_back(c);
        telnet_state_ = 0;
        break;
      case 3:
        telnet_commands_.push_back(c);
        if (b == kIac) telnet_state_ = 4;
        break;
      default:
        telnet_commands_.push_back(c);
        // Only 240 (SE) ends the subnegotiation; a doubled 255 is data within it and returns to
        // state 3.
        telnet_state_ = b == 240 ? 0 : 3;
        break;
    }
  }
  return out;
}

bool DoorHarness::WaitUntil(const std::function<bool()>& pred, std::string_view what,
                            milliseconds timeout, std::source_location where) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= deadline) break;
    if (!ReadOnce(milliseconds(20)) && !Running()) {
      // The program may have written its last output between the read and its exit, so one more
      // read comes before giving up.
      ReadOnce(milliseconds(0));
      if (pred()) return true;
      break;
    }
  }
  ADD_FAILURE_AT(where.file_name(), where.line())
      << "timed out waiting for " << what << (Running() ? "" : " (the program ended)") << "\n"
      << screen_.Dump() << ErrorOutput();
  return false;
}

bool DoorHarness::WaitForText(int row, int column, std::string_view utf8_text, milliseconds timeout,
                              std::source_location where) {
  const int length = Utf8Length(utf8_text);
  return WaitUntil([&] { return screen_.Text(row, column, length) == utf8_text; },
                   "\"" + std::string(utf8_text) + "\" at row " + std::to_string(row) +
                       ", column " + std::to_string(column),
                   timeout, where);
}

// Any ordinary exit status is returned, nonzero ones too, for the test to judge; a timeout or
// death by signal gives a failure and nullopt. Reading while waiting keeps the door from blocking
// on a full buffer.
std::optional<int> DoorHarness::WaitForExit(milliseconds timeout, std::source_location where) {
  const auto deadline = Clock::now() + timeout;
  while (Running() && Clock::now() < deadline) {
    // After a hang-up of the connection poll returns at once, so the short sleep keeps this loop
    // from spinning.
    if (!ReadOnce(milliseconds(20))) std::this_thread::sleep_for(milliseconds(1));
  }
  ReadOnce(milliseconds(0));
  if (Running()) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "the door did not end\n" << screen_.Dump();
    return std::nullopt;
  }
  if (term_signal_ != 0) {
    ADD_FAILURE_AT(where.file_name(), where.line())
        << "the door was ended by signal " << term_signal_ << "\n"
        << errors_;
    return std::nullopt;
  }
  return exit_code_;
}

}  // namespace dacfg::e2e
