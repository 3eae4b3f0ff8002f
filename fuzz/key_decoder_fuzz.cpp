// The key decoder over any bytes, arriving in any pieces at any times.
//
// Checks: no key comes from nothing (never more keys than bytes); once the
// input stops, every byte is decoded or dropped within the Escape delay, so
// nothing stays stuck; bytes that all arrive within the Escape delay give
// the same keys however they are cut into reads (unless a cut falls between
// a CR and an LF, which are one Enter only in one read); and where the input
// holds no Escape byte, every carriage return is an Enter key, whatever bytes
// surround it.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "terminal/key_decoder.hpp"

namespace dacfg::fuzz {
namespace {

using std::chrono::milliseconds;

std::vector<KeyEvent> Drain(KeyDecoder& decoder, Duration now) {
  std::vector<KeyEvent> keys;
  while (const std::optional<KeyEvent> key = decoder.Next(now)) keys.push_back(*key);
  return keys;
}

void Run(Input& in) {
  const bool utf8 = in.Byte() % 2 == 0;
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

  KeyDecoder pieced(utf8);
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
  if (span < kEscapeDelay && !cr_lf_cut) {
    KeyDecoder whole(utf8);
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
