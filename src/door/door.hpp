// SPDX-License-Identifier: MIT
// The door platform: the screens on the caller's connection as a BBS hands
// it to its door (a socket, a pipe, a pseudo-terminal), spoken to in
// ANSI-BBS. The door asks the caller for the screen's size at start,
// changes terminal modes only where its input is a terminal, and ends as on
// a hang-up (status 129) at the end of its input, on a read or write error,
// or when the caller takes no output for kDoorWriteDeadline.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "door/door_output.hpp"
#include "door/telnet.hpp"
#include "platform/charset.hpp"
#include "platform/platform.hpp"

namespace dacfg {

// How long a door waits for the caller's answer to the size question before
// it takes 80 x 25, and for the caller to take an update before it ends.
inline constexpr Duration kDoorSizeWait = std::chrono::seconds(1);
inline constexpr Duration kDoorWriteDeadline = std::chrono::seconds(10);

struct DoorOptions {
  // The glyphs' character set; nothing: cp437, as a BBS terminal shows them.
  std::optional<Charset> charset;
  // The caller's connection: standard input and output (-1), or a socket
  // the BBS left open for the door (IsOpenSocket).
  int socket = -1;
  // The connection is a raw telnet connection (telnet.hpp); otherwise every
  // byte passes as it is.
  bool telnet = false;
  // The caller's line speed in bits per second, as the drop file gives it;
  // 0 when unknown. The animation keeps within a share of it.
  long baud = 0;
};

// True when fd is an open socket.
bool IsOpenSocket(int fd);

class Door : public Platform {
 public:
  // Takes over the caller's connection. PlatformError when it is not open
  // or the signals cannot be set up. Nothing is sent yet.
  static std::unique_ptr<Door> Open(const DoorOptions& options);
  ~Door() override;

  // Starts the screens: the size question, then the first screen at the
  // next present.
  void Start();
  // Shows text (plain lines, no control sequence but CR LF) in place of the
  // screens and waits for a key, at most `wait`.
  void Notice(std::string_view text, Duration wait);

 protected:
  void Send(std::string_view bytes) override;
  void SendLast(std::string_view bytes) override;
  void WhileTooSmall() override;
  bool HasHeldKey() const override { return !held_keys_.empty(); }
  std::optional<KeyEvent> TakeHeldKey() override;
  void Decoded() override { TakeSizeAnswer(); }
  void InputRead() override;
  void InstallHandlers() override;
  std::string TooSmallNotice() const override;

 private:
  Door(int input_fd, int output_fd);
  // Sends the size question; takes the caller's answer.
  void AskSize();
  void TakeSizeAnswer();
  // Waits for the answer to the size question at start, at most
  // kDoorSizeWait, keeping the keys typed meanwhile; then 80 x 25 if none
  // came.
  void AwaitSize();
  // A new size, from an answer or the caller's telnet: the screen redrawn
  // where it needs to be.
  void SizeGiven(int rows, int columns);
  // Writes bytes as they are (no telnet escaping).
  void Write(std::string_view bytes);

  std::unique_ptr<DoorOutput> output_;
  std::unique_ptr<Telnet> telnet_;
  std::string escaped_;  // an update as telnet sends it, its room kept
  bool output_lost_ = false;
  // The keys decoded while the door waited for the answer to its size
  // question.
  std::deque<KeyEvent> held_keys_;
  bool question_open_ = false;
  Duration asked_at_{};
};

}  // namespace dacfg
