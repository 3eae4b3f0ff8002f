// SPDX-License-Identifier: MIT
// The key decoder over any bytes, arriving in any pieces at any times.
//
// Checks: no key comes from nothing (never more keys than bytes); once the
// input stops, every byte is decoded or dropped within the Escape delay, so
// nothing stays stuck; bytes that all arrive within the Escape delay give
// the same keys however they are cut into reads (unless a cut falls between
// a CR and an LF, which are one Enter only in one read, except for a door,
// where they are one Enter in any reads); and where the input holds no Escape
// byte, every carriage return is an Enter key, whatever bytes surround it.
// Half the inputs set the decoder up as a door does: the BBS terminal keys,
// cursor reports, telnet's line ends.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/ansi_bbs.hpp"
#include "platform/key_decoder.hpp"

namespace dacfg::fuzz {
namespace {

using std::chrono::milliseconds;

std::vector<KeyEvent> Drain(KeyDecoder& decoder, Duration now) {
  std::vector<KeyEvent> keys;
  while (const std::optional<KeyEvent> key = decoder.Next(now)) keys.push_back(*key);
  return keys;
}

KeyDecoder Decoder(bool utf8, bool door) {
  KeyDecoder decoder(utf8);
  if (door) {
    for (const auto& [bytes, key] : AnsiBbsKeySequences()) decoder.AddSequence(bytes, key);
    decoder.ReadCursorReports();
    decoder.JoinTelnetLineEnds();
  }
  return decoder;
}

void Run(Input& in) {
  const std::uint8_t mode = in.Byte();
  const bool utf8 = mode % 2 == 0;
  const bool door = (mode & 2) != 0;
  struct Piece {
    std::string bytes;
    Duration gap;
  };
  std::vector<Piece> pieces;
  std::string all;
  Duration span{};
  while (!in.Empty()) {
    const std::uint8_t header = in.Byte();
    Piece p{in.Bytes((header & 15) + 1), milliseconds((header >> 4) * 7)};
    if (!pieces.empty()) span += p.gap;
    all += p.bytes;
    pieces.push_back(std::move(p));
  }

  KeyDecoder pieced = Decoder(utf8, door);
  std::vector<KeyEvent> keys;
  Duration now{};
  for (const Piece& p : pieces) {
    now += p.gap;
    pieced.Feed(p.bytes, now);
    const std::vector<KeyEvent> got = Drain(pieced, now);
    keys.insert(keys.end(), got.begin(), got.end());
  }
  const Duration end = now + 2 * kEscapeDelay + milliseconds(1);
  const std::vector<KeyEvent> late = Drain(pieced, end);
  keys.insert(keys.end(), late.begin(), late.end());
  Require(!pieced.HasPendingBytes(), "nothing stays undecoded once the input stops");
  Require(keys.size() <= all.size(), "no more keys than bytes");

  // A CR at the end of one read and an LF at the start of the next are
  // Enter and Ctrl+J; in one read they are one Enter (a terminal in newline
  // mode). Only there may the cuts change the keys.
  bool cr_lf_cut = false;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    cr_lf_cut =
        cr_lf_cut || (pieces[i].bytes.back() == '\r' && pieces[i + 1].bytes.front() == '\n');
  }
  if (span < kEscapeDelay && (door || !cr_lf_cut)) {
    KeyDecoder whole = Decoder(utf8, door);
    whole.Feed(all, Duration::zero());
    std::vector<KeyEvent> at_once = Drain(whole, Duration::zero());
    const std::vector<KeyEvent> rest = Drain(whole, end);
    at_once.insert(at_once.end(), rest.begin(), rest.end());
    Require(at_once == keys, "the keys do not depend on how the bytes were cut into reads");
  }

  if (all.find('\x1b') == std::string::npos) {
    std::size_t returns = 0;
    for (const char c : all) returns += c == '\r';
    std::size_t enters = 0;
    for (const KeyEvent& k : keys) enters += k.code == 13 && k.scan == 0;
    Require(enters >= returns, "every carriage return outside a key sequence is Enter");
  }
}

}  // namespace
}  // namespace dacfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
