// SPDX-License-Identifier: MIT
// Runs `dacfg --door` the way a BBS runs a stdio door: the caller's
// connection becomes the program's standard input and output, over a
// socketpair, a TCP connection on 127.0.0.1 or two pipes, and the caller's side is
// a BBS terminal (code page 437, ANSI-BBS, wraps at once; see
// support/ansi_bbs_screen.hpp).
//
//   DoorHarness door;
//   ASSERT_TRUE(door.Start({.cwd = dir.path(), .transport = Transport::kTcp}));
//   ASSERT_TRUE(door.WaitForText(22, 28, "Setup configuration file"));
//   door.Send("\x1b[C");
//   door.HangUp();
//   EXPECT_EQ(door.WaitForExit(), 129);
//
// As in PtyHarness, output is read only inside the calls, and every wait has
// a deadline after which it adds a failure with the screen and returns.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/child_harness.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/slow_line.hpp"
#include "support/ansi_bbs_screen.hpp"

namespace dacfg::e2e {

enum class Transport { kSocketPair, kTcp, kPipes };

// A test's name for the transport it runs on.
inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  switch (info.param) {
    case Transport::kSocketPair:
      return "SocketPair";
    case Transport::kTcp:
      return "Tcp";
    case Transport::kPipes:
      return "Pipes";
  }
  return "Unknown";
}

struct DoorOptions {
  std::string cwd{};
  Transport transport = Transport::kSocketPair;
  // The caller's screen; it answers the size question unless answer_size is off.
  int rows = 25;
  int columns = 80;
  bool answer_size = true;
  // Arguments after --door (and --trusted-caller, unless trusted_caller is
  // off: a BBS that lets only the SysOp reach the door).
  std::vector<std::string> args{};
  bool trusted_caller = true;
  // The whole environment; a door ignores TERM and the locale.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  // Socket buffer sizes (0: the system's): the program's send buffer and
  // the caller's receive buffer, small to make a caller who stops reading
  // fill them soon.
  int program_send_buffer = 0;
  int caller_receive_buffer = 0;
  // When 0 or more: the program's end of the connection is inherited at
  // this descriptor, as a BBS that writes DOOR32.SYS leaves its socket to
  // the door, and standard input and output are /dev/null.
  int inherited_socket = -1;
  // When more than 0: the program's output reaches the caller over a slow
  // line carrying this many bytes a second (slow_line.hpp), one that takes
  // all at once and carries it on when line_buffers (socket transports).
  int line_rate = 0;
  bool line_buffers = false;
  // The caller is a telnet client: the program's telnet commands are taken
  // out of its output (TelnetCommands) before the screen sees it, and IAC
  // IAC is one byte 255.
  bool telnet_client = false;
};

class DoorHarness : public ChildHarness {
 public:
  DoorHarness() = default;
  ~DoorHarness() override;
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  bool Start(const DoorOptions& options = {},
             std::source_location where = std::source_location::current());

  // Sends bytes as the caller's keys.
  void Send(std::string_view bytes);
  // The caller hangs up: closes the connection (reset: with a TCP reset,
  // so the program's next read or write fails with ECONNRESET).
  void HangUp(bool reset = false);
  // Stops (or resumes) reading the program's output.
  void StopReading(bool stop) { reading_ = !stop; }
  // The caller will read no more, for good: the program's next write fails
  // (EPIPE), while its input stays open.
  void CloseReading();
  // The caller's screen changes size (and is cleared); it answers the next
  // size question so.
  void Resize(int rows, int columns) { screen_ = test::AnsiBbsScreen(rows, columns); }

  bool WaitUntil(const std::function<bool()>& pred, std::string_view what,
                 milliseconds timeout = kDefaultTimeout,
                 std::source_location where = std::source_location::current());
  bool WaitForText(int row, int column, std::string_view utf8_text,
                   milliseconds timeout = kDefaultTimeout,
                   std::source_location where = std::source_location::current());
  // The program's exit status; nullopt (with a failure) on timeout or when a
  // signal ended it.
  std::optional<int> WaitForExit(milliseconds timeout = kDefaultTimeout,
                                 std::source_location where = std::source_location::current());

  const test::AnsiBbsScreen& screen() const { return screen_; }
  // The slow line, when the options gave one.
  const SlowLine& Line() const { return *slow_line_; }
  // The glyphs of a row from column on, as UTF-8 (as PtyHarness::TextAt).
  std::string TextAt(int row, int column, int length) const {
    return screen_.Text(row, column, length);
  }
  const std::string& RawOutput() const { return raw_; }
  // With telnet_client: the commands the program sent (each from IAC to its
  // end), in order.
  const std::string& TelnetCommands() const { return telnet_commands_; }
  const std::string& ErrorOutput() const { return errors_; }

 private:
  bool ReadOnce(milliseconds wait) override;
  std::string FailureDump() const override { return screen_.Dump(); }

  test::AnsiBbsScreen screen_;
  bool answer_size_ = true;
  bool reading_ = true;
  // The caller's end of the connection: one socket, or two pipes.
  int to_program_ = -1;
  int from_program_ = -1;
  bool socket_ = true;
  int errors_fd_ = -1;
  // The program's output as the screen sees it: without telnet's commands
  // when the caller is a telnet client.
  std::string ScreenBytes(std::string_view bytes);

  std::string raw_;
  std::string errors_;
  bool telnet_client_ = false;
  int telnet_state_ = 0;  // where ScreenBytes is in a command
  std::string telnet_commands_;
  std::unique_ptr<SlowLine> slow_line_;
};

}  // namespace dacfg::e2e
