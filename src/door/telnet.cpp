// SPDX-License-Identifier: MIT
#include "door/telnet.hpp"

namespace dacfg {

namespace {

using namespace telnet;

// No subnegotiation the door reads is longer (NAWS: 4 bytes, each 255
// doubled at most).
constexpr std::size_t kSubLimit = 16;

// Asked only when the client sends DO for an option that is off. It names the same options as
// Opening, so one the client first declined can still be turned on later.
bool DoorWill(std::uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

bool ClientMay(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kWindowSize;
}

}  // namespace

std::string Telnet::Opening() {
  std::string out;
  for (const std::uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    // Marked before the bytes go out, so that the client's DO is taken as the answer. With the
    // side still at kNo, Negotiate would answer that DO with a second WILL.
    us_[option] = Side::kWantYes;
    out += {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(option)};
  }
  for (const std::uint8_t option : {kBinary, kWindowSize}) {
    them_[option] = Side::kWantYes;
    out += {static_cast<char>(kIac), static_cast<char>(kDo), static_cast<char>(option)};
  }
  return out;
}

void Telnet::Reply(std::uint8_t verb, std::uint8_t option) {
  replies_ += {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// An answer goes out only when a request changes a side or is refused. DO 5 finds us_[5] at kNo
// and DoorWill false, so IAC WONT 5 is queued and the side stays kNo; a DONT 5 after it gets
// nothing.
void Telnet::Negotiate(std::uint8_t verb, std::uint8_t option) {
  // WILL and WONT are about the client's side, DO and DONT about the door's.
  const bool about_us = verb == kDo || verb == kDont;
  const bool on = verb == kWill || verb == kDo;
  Side& side = about_us ? us_[option] : them_[option];
  const bool wanted = about_us ? DoorWill(option) : ClientMay(option);
  const std::uint8_t yes = about_us ? kWill : kDo;
  const std::uint8_t no = about_us ? kWont : kDont;
  switch (side) {
    case Side::kNo:
      if (!on) return;  // off already: no answer
      if (wanted) {
        side = Side::kYes;
        Reply(yes, option);
      } else {
        Reply(no, option);
      }
      return;
    case Side::kYes:
      if (on) return;  // on already
      // Turning an option off is always granted, and confirmed once: a repeated DONT or WONT then
      // finds kNo and stays unanswered.
      side = Side::kNo;
      Reply(no, option);
      return;
    case Side::kWantNo:
      side = Side::kNo;  // the answer to ours (an on here refuses, too)
      return;
    case Side::kWantYes:
      side = on ? Side::kYes : Side::kNo;  // the answer to ours
      return;
  }
}

void Telnet::EndSubnegotiation() {
  if (sub_option_ == kWindowSize && sub_.size() == 4) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sub_[i]); };
    // High byte first, and the width before the height: 0 80 0 24 is 80 columns by 24 rows, stored
    // as (24, 80).
    const int columns = byte(0) * 256 + byte(1);
    const int rows = byte(2) * 256 + byte(3);
    if (rows > 0 && columns > 0) window_ = std::make_pair(rows, columns);  // 0: unknown
  }
  sub_.clear();
  state_ = State::kData;
}

// The state lives in members, so a command cut after its IAC goes on with the next read. Keys are
// appended; what the string held stays.
void Telnet::Filter(std::string_view raw, std::string& keys) {
  for (const char c : raw) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kCommand;
        } else {
          keys.push_back(c);
        }
        break;
      case State::kCommand:
        if (b == kIac) {
          keys.push_back(c);  // a typed 255
          state_ = State::kData;
        } else if (b >= kWill) {
          // Only 251 to 254 come here, 255 being taken above. The verb is kept because its option
          // may arrive in a later read.
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSubOption;
        } else {
          are_you_there_ = are_you_there_ || b == kAyt;
          state_ = State::kData;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA: no key
        }
        break;
      case State::kOption:
        Negotiate(verb_, b);
        state_ = State::kData;
        break;
      case State::kSubOption:
        sub_option_ = b;
        sub_.clear();
        state_ = State::kSub;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubCommand;
        } else if (sub_.size() < kSubLimit) {
          // Bytes past the limit are dropped but still scanned for IAC, so the end is found
          // however long the subnegotiation is.
          sub_.push_back(c);
        }
        break;
      case State::kSubCommand:
        if (b == kIac) {
          if (sub_.size() < kSubLimit) sub_.push_back(c);
          state_ = State::kSub;
        } else if (b == kSe) {
          EndSubnegotiation();
        } else {
          // A command inside a subnegotiation that was never ended: the
          // subnegotiation is over, the command counts.
          EndSubnegotiation();
          // Set after EndSubnegotiation, which leaves kData. The IAC is already consumed, so the
          // byte is run again as the one following it; kCommand never calls Filter, so this goes
          // one level deep.
          state_ = State::kCommand;
          Filter(std::string_view(&c, 1), keys);
        }
        break;
    }
  }
}

std::string Telnet::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

bool Telnet::TakeAreYouThere() {
  const bool asked = are_you_there_;
  are_you_there_ = false;
  return asked;
}

std::optional<std::pair<int, int>> Telnet::TakeWindowSize() {
  std::optional<std::pair<int, int>> out;
  out.swap(window_);
  return out;
}

void Telnet::Escape(std::string_view bytes, std::string& sent) const {
  // An offer not yet answered (kWantYes) does not count as binary.
  const bool binary = us_[kBinary] == Side::kYes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    sent.push_back(bytes[i]);
    if (b == kIac) {
      sent.push_back(bytes[i]);
    } else if (b == '\r' && !binary && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
      // A CR ending the bytes counts as having no LF, so a CR LF has to come within one call to go
      // out unchanged.
      sent.push_back('\0');
    }
  }
}

}  // namespace dacfg
