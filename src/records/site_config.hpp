// SPDX-License-Identifier: MIT
// The site record "DA.CFG": one 131-byte SiteConfig record of four counted
// texts (BBS name, SysOp first name, SysOp last name: 40 bytes each; upload
// toggle: 3 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/text.hpp"
#include "files/record_file.hpp"
#include "records/file_numbers.hpp"

namespace dacfg {

inline constexpr const char* kSiteFileName = "DA.CFG";
inline constexpr int kSiteRecordLength = 131;
inline constexpr int kSiteFieldCount = 4;
inline constexpr int kSiteNameWidth = 40;
inline constexpr int kUploadToggleWidth = 3;

// The four site values, as the screens edit them.
struct SiteConfig {
  Text bbs_name;
  Text sysop_first_name;
  Text sysop_last_name;
  Text upload_toggle;
};

// The fields in record order; the value is the field's index.
enum class SiteField : int { kBbsName = 0, kSysopFirstName, kSysopLastName, kUploadToggle };

// Where a field starts in the record (its length word) and its text width.
std::size_t SiteFieldOffset(SiteField field);
int SiteFieldWidth(SiteField field);

// Record 1 exactly as it lies in the file.
struct SiteRecord {
  std::array<std::uint8_t, kSiteRecordLength> bytes{};

  // The 2 + width bytes of a field: the length word, then the text bytes.
  std::span<std::uint8_t> Field(SiteField field);
  std::span<const std::uint8_t> Field(SiteField field) const;
};

// The number of records the program counts in a file of `length` bytes: the
// length over 131, halves to even, so from 66 bytes on the file holds one.
// Fatal "Overflow" when the count does not fit 16 bits (4,292,543 bytes on).
std::int16_t SiteRecordCount(std::int32_t length);

// The four values as the load takes them from the record; fatal "Illegal
// function call" for a negative length word.
SiteConfig DecodeSiteRecord(const SiteRecord& record);
// The record the save writes: each value blank-filled, its length in front.
SiteRecord EncodeSiteRecord(const SiteConfig& site);
// Stores one value as the save does.
void StoreSiteField(SiteRecord& record, SiteField field, const Text& value);

// What the Site Info screen keeps of a name typed into its editor: the
// first 40 characters.
Text SiteNameFromEntered(const Text& entered);
// The upload toggle after Enter on its line: YES and NO (in any case) turn
// into each other; any other value stays.
Text FlippedUploadToggle(const Text& toggle);

// The value the program stores for `value` in the field: a name of up to
// 40 characters as it stands; for the upload toggle YES or NO in any case
// (stored in capitals) or nothing, the toggle a save writes when the screen
// was never opened. Empty when the screen cannot store it.
std::optional<Text> SiteFieldRule(SiteField field, const Text& value);
// The value whose storing by SiteFieldRule and the save gives exactly the
// field's bytes; empty when no value does (a length beyond the width or
// negative, bytes past the length that are not blanks, a toggle in lower
// case, ...).
std::optional<Text> SiteFieldValue(const SiteRecord& record, SiteField field);

// At start-up: fills the four site values from record 1 when the file holds
// one (leaving them as they are otherwise); creates a missing file empty.
void LoadSiteConfig(RecordFiles& files, SiteConfig& site);
// Writes the four values as record 1, opening the file for it and closing
// it after; the node file may stay open meanwhile.
void SaveSiteConfig(RecordFiles& files, const SiteConfig& site);

}  // namespace dacfg
