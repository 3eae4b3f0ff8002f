// SPDX-License-Identifier: MIT
// Any bytes as "DA.CFG": loaded, edited with any keys on the Site Info screen,
// saved and loaded again.
//
// Checks: the load takes each value as the first `length` bytes of its
// field (at most the field's width) or ends with "Illegal function call"
// exactly when a length word is negative; the screen keeps every value within
// its field and the cursor on the screen; the save writes the four fields
// with their lengths and leaves every byte after the record as it was; the
// reload gives back what was saved.
#include <cstdint>
#include <string>

#include "files/record_file.hpp"
#include "fuzz_support.hpp"
#include "records/site_config.hpp"
#include "screens/site_info_screen.hpp"

namespace dacfg::fuzz {
namespace {

constexpr int kOffsets[4] = {0, 42, 84, 126};
constexpr int kWidths[4] = {40, 40, 40, 3};

Text* Value(SiteConfig& s, int field) {
  Text* values[4] = {&s.bbs_name, &s.sysop_first_name, &s.sysop_last_name, &s.upload_toggle};
  return values[field];
}

void Run(Input& in) {
  const std::size_t length = in.Byte() % 2 == 0 ? kSiteRecordLength : in.Int(0, 300);
  const std::string original = in.Bytes(length);
  test::WriteFile(kSiteFileName, original);

  // What the load must give.
  std::string record = original.substr(0, kSiteRecordLength);
  record.resize(kSiteRecordLength, '\0');
  const bool holds_record = original.size() >= 66;
  bool negative = false;
  SiteConfig expected;
  for (int f = 0; f < 4; ++f) {
    const auto word =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(record[kOffsets[f]]) |
                                  (static_cast<std::uint8_t>(record[kOffsets[f] + 1]) << 8));
    if (word < 0) negative = true;
    const int n = word < 0 ? 0 : std::min<int>(word, kWidths[f]);
    *Value(expected, f) = record.substr(kOffsets[f] + 2, n);
  }

  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  try {
    LoadSiteConfig(files, program.state);
    Require(!(holds_record && negative), "a negative length ends the load");
  } catch (const FatalErrorException& e) {
    Require(holds_record && negative && e.code == ErrorCode::kIllegalFunctionCall,
            "the load fails only on a negative length, with Illegal function call");
    return;
  }
  for (int f = 0; f < 4; ++f) {
    Require(*Value(program.state, f) == (holds_record ? *Value(expected, f) : Text()),
            "each value is the first length bytes of its field");
  }
  Require(test::ReadFile(kSiteFileName).value_or(std::string()) == original,
          "the load leaves the file");

  const SiteConfig loaded = program.state;
  QueueKeys(h.keyboard, in);
  try {
    SiteInfoScreen(program);
  } catch (const test::ScriptExhausted&) {
  }
  RequireConsoleSane(h.console);
  for (int f = 0; f < 3; ++f) {
    Require(Value(program.state, f)->size() <= 40, "a name fits its field");
  }
  const Text& toggle = program.state.upload_toggle;
  Require(toggle == loaded.upload_toggle || toggle == "YES" || toggle == "NO",
          "the toggle is as loaded, YES or NO");

  const SiteConfig saved = program.state;
  SaveSiteConfig(files, saved);
  const std::string after = test::ReadFile(kSiteFileName).value_or(std::string());
  Require(after.size() == std::max<std::size_t>(original.size(), kSiteRecordLength),
          "the save writes record 1 only");
  Require(after.substr(kSiteRecordLength) ==
              (original.size() > kSiteRecordLength ? original.substr(kSiteRecordLength) : ""),
          "bytes after the record stay");
  SiteConfig copy = saved;
  for (int f = 0; f < 4; ++f) {
    const Text& v = *Value(copy, f);
    const int n = static_cast<int>(v.size());
    Require(static_cast<std::uint8_t>(after[kOffsets[f]]) == (n & 0xFF) &&
                static_cast<std::uint8_t>(after[kOffsets[f] + 1]) == ((n >> 8) & 0xFF),
            "the length word is the value's length");
    Text padded = v;
    padded.resize(kWidths[f], ' ');
    Require(after.substr(kOffsets[f] + 2, kWidths[f]) == padded, "the text is blank-filled");
  }

  ProgramState reloaded;
  LoadSiteConfig(files, reloaded);
  for (int f = 0; f < 4; ++f) {
    Require(*Value(reloaded, f) == *Value(copy, f), "the reload gives what was saved");
  }
}

}  // namespace
}  // namespace dacfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::EnterScratchDirectory();
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
