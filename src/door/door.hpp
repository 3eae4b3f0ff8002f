// SPDX-License-Identifier: MIT
// The door platform: the screens on the caller's connection as a BBS hands
// it to its door (a socket, a pipe, a pseudo-terminal), spoken to in
// ANSI-BBS. The door is the shared platform's link (platform/platform.hpp):
// it cannot tell the screen's size, so the platform asks the caller at
// start. It changes terminal modes only where its input is a terminal, and
// ends as on a hang-up (status 129) at the end of its input, on a read or
// write error, or when the caller takes no output for kDoorWriteDeadline.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "door/door_output.hpp"
#include "door/telnet.hpp"
#include "platform/charset.hpp"
#include "platform/connection.hpp"
#include "platform/key_input.hpp"
#include "platform/link.hpp"
#include "platform/platform.hpp"

namespace dacfg {

// How long a door waits for the caller to take an update before it ends.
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

class Door final : public Link {
 public:
  // Takes over the caller's connection: the platform on it, not started
  // (Platform::Start asks the size and starts the screens; Platform::Notice
  // turns a caller away). PlatformError when the connection is not open or
  // the signals cannot be set up. Nothing is sent yet but a telnet
  // connection's opening.
  static std::unique_ptr<Platform> Open(const DoorOptions& options);

  const Connection& connection() const override { return connection_; }
  InputState Read(KeyDecoder& decoder) override;
  bool Send(std::string_view bytes) override;
  void SendLast(std::string_view bytes) override;
  std::optional<ScreenSize> TakeToldSize() override;
  bool TakeAreYouThere() override { return telnet_ && telnet_->TakeAreYouThere(); }

 private:
  Door(int input_fd, int output_fd, bool telnet);
  // Writes bytes as they are (no telnet escaping); false once the caller is
  // gone.
  bool Write(std::string_view bytes);

  Connection connection_;
  DoorOutput output_;
  KeyInput input_;
  std::unique_ptr<Telnet> telnet_;
  std::string escaped_;  // an update as telnet sends it, its room kept
  bool output_lost_ = false;
  std::optional<ScreenSize> told_size_;
};

}  // namespace dacfg
