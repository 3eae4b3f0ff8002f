// SPDX-License-Identifier: MIT
// Telnet on a raw socket (RFC 854), for a door that is handed the caller's
// TCP connection as it is: a BBS that passes its socket, or a socat or
// tcpserver in front of the door.
//
// At the start the door offers to echo and to suppress go-ahead (RFC 857,
// 858), so that a client in line mode with local echo goes over to
// character mode, and asks for binary transmission both ways (RFC 856) and
// the window size (NAWS, RFC 1073). Every other option is refused, and
// options are negotiated so that no answer is ever sent to an answer (each
// side's state per option, as RFC 1143 keeps it).
//
// Input: commands and subnegotiations are taken out of the bytes, wherever
// the reads cut them; IAC IAC is one byte 255; CR NUL and CR LF are left to
// the key decoder, which makes each one Enter. Output: every byte 255 goes
// out as IAC IAC, and, until the client takes binary, a CR that no LF
// follows as CR NUL. IAC AYT (are you there) is kept for the door to answer
// with something visible (TakeAreYouThere).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/key_input.hpp"

namespace dacfg {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kAyt = 246;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kWindowSize = 31;
}  // namespace telnet

class Telnet : public InputFilter {
 public:
  // The door's opening: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY,
  // DO BINARY, DO NAWS. Sent once, before anything else.
  std::string Opening();

  // The bytes of one read without the telnet commands; what the door
  // answers is kept for TakeReplies.
  void Filter(std::string_view raw, std::string& keys) override;
  // The answers to the client's negotiation since the last call: sent as
  // they are, never escaped.
  std::string TakeReplies();
  // The last window size the client reported (rows, columns), once.
  std::optional<std::pair<int, int>> TakeWindowSize();
  // The client asked whether the door is there (IAC AYT) since the last
  // call; any number of asks is one answer.
  bool TakeAreYouThere();

  // Appends bytes as they go out on the connection to sent.
  void Escape(std::string_view bytes, std::string& sent) const;

 private:
  // RFC 1143's states of one side of one option (without its queue: the
  // door never changes its mind).
  enum class Side : std::uint8_t { kNo, kYes, kWantNo, kWantYes };
  enum class State : std::uint8_t {
    kData,
    kCommand,     // after IAC
    kOption,      // after IAC WILL, WONT, DO or DONT
    kSubOption,   // after IAC SB
    kSub,         // in a subnegotiation
    kSubCommand,  // IAC in a subnegotiation
  };
  void Negotiate(std::uint8_t verb, std::uint8_t option);
  void Reply(std::uint8_t verb, std::uint8_t option);
  void EndSubnegotiation();

  std::array<Side, 256> us_{};    // the door's side: what it will do
  std::array<Side, 256> them_{};  // the client's side
  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  std::uint8_t sub_option_ = 0;
  // A subnegotiation's bytes; a longer one than any the door reads is kept
  // no further.
  std::string sub_;
  std::string replies_;
  std::optional<std::pair<int, int>> window_;
  bool are_you_there_ = false;
};

}  // namespace dacfg
