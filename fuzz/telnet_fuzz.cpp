// SPDX-License-Identifier: MIT
// The door's telnet over any bytes from the client, cut into any reads, and
// any bytes the door sends.
//
// Checks: the keys, the answers and the window size do not depend on how
// the bytes were cut into reads; no key comes from nothing; bytes without
// IAC pass as they are; every answer is one well-formed negotiation (IAC,
// WILL, WONT, DO or DONT, the option); and what the door sends, read back
// by telnet, is what it meant, a lone CR read as CR NUL before binary.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/telnet.hpp"
#include "fuzz_support.hpp"

namespace dacfg::fuzz {
namespace {

void Run(Input& in) {
  const std::uint8_t mode = in.Byte();
  std::vector<std::string> pieces;
  std::string all;
  while (!in.Empty()) {
    pieces.push_back(in.Bytes((in.Byte() & 31) + 1));
    all += pieces.back();
  }

  // The door takes the answers and the window size after every read.
  Telnet pieced;
  pieced.Opening();
  std::string keys;
  std::string replies;
  std::optional<std::pair<int, int>> window;
  for (const std::string& p : pieces) {
    pieced.Filter(p, keys);
    replies += pieced.TakeReplies();
    if (auto size = pieced.TakeWindowSize()) window = size;
  }
  Telnet whole;
  whole.Opening();
  std::string at_once;
  whole.Filter(all, at_once);
  Require(keys == at_once, "the keys do not depend on how the bytes were cut into reads");
  Require(replies == whole.TakeReplies(),
          "the answers do not depend on how the bytes were cut into reads");
  Require(window == whole.TakeWindowSize(),
          "the last window size does not depend on how the bytes were cut into reads");
  Require(keys.size() <= all.size(), "no more key bytes than bytes");
  if (all.find('\xff') == std::string::npos) Require(keys == all, "bytes without IAC pass");

  Require(replies.size() % 3 == 0, "every answer is three bytes");
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
    Require(static_cast<std::uint8_t>(replies[i]) == telnet::kIac && verb >= telnet::kWill &&
                verb <= telnet::kDont,
            "every answer is a negotiation");
  }
  // What goes out, read back by a telnet that is not yet in binary mode.
  const std::string sent_bytes = all.substr(0, mode % 64);
  std::string sent;
  Telnet sender;
  sender.Opening();
  sender.Escape(sent_bytes, sent);
  std::string meant;
  for (std::size_t i = 0; i < sent_bytes.size(); ++i) {
    meant.push_back(sent_bytes[i]);
    if (sent_bytes[i] == '\r' && (i + 1 == sent_bytes.size() || sent_bytes[i + 1] != '\n')) {
      meant.push_back('\0');
    }
  }
  Telnet reader;
  std::string read;
  reader.Filter(sent, read);
  Require(read == meant, "what the door sends reads back as it meant");
}

}  // namespace
}  // namespace dacfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
