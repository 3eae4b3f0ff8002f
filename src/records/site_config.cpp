// SPDX-License-Identifier: MIT
#include "records/site_config.hpp"

#include <algorithm>

#include "files/counted_field.hpp"

namespace dacfg {

namespace {

// In record order: BBS name, SysOp first name, SysOp last name, upload toggle.
constexpr std::array<std::size_t, kSiteFieldCount> kOffsets = {0, 42, 84, 126};
// Must agree with kOffsets: each offset is the one before plus 2 for the length word plus the
// width, and the last field ends at 126 + 2 + 3 = 131, the record's length.
constexpr std::array<int, kSiteFieldCount> kWidths = {40, 40, 40, 3};

// The order must be that of SiteField, because decoding and encoding pair these pointers with the
// fields by index. They point into `s` and are good only while it lives.
std::array<Text*, 4> SiteValues(SiteConfig& s) {
  return {&s.bbs_name, &s.sysop_first_name, &s.sysop_last_name, &s.upload_toggle};
}

std::array<const Text*, 4> SiteValues(const SiteConfig& s) {
  return {&s.bbs_name, &s.sysop_first_name, &s.sysop_last_name, &s.upload_toggle};
}

std::size_t Index(SiteField field) { return static_cast<std::size_t>(field); }

}  // namespace

std::size_t SiteFieldOffset(SiteField field) { return kOffsets[Index(field)]; }
int SiteFieldWidth(SiteField field) { return kWidths[Index(field)]; }

std::span<std::uint8_t> SiteRecord::Field(SiteField field) {
  return std::span(bytes).subspan(SiteFieldOffset(field),
                                  2 + static_cast<std::size_t>(SiteFieldWidth(field)));
}

std::span<const std::uint8_t> SiteRecord::Field(SiteField field) const {
  return std::span(bytes).subspan(SiteFieldOffset(field),
                                  2 + static_cast<std::size_t>(SiteFieldWidth(field)));
}

std::int16_t SiteRecordCount(std::int32_t length) {
  // The division is done in floating point so that the rounding sees the fraction: 196 bytes give
  // 1.496 and count as 1, 197 give 1.504 and count as 2.
  return RoundToInteger(length / static_cast<double>(kSiteRecordLength));
}

SiteConfig DecodeSiteRecord(const SiteRecord& record) {
  SiteConfig site;
  const auto values = SiteValues(site);
  for (int i = 0; i < kSiteFieldCount; ++i) {
    *values[static_cast<std::size_t>(i)] = ReadCountedText(record.Field(static_cast<SiteField>(i)));
  }
  return site;
}

void StoreSiteField(SiteRecord& record, SiteField field, const Text& value) {
  WriteCountedText(record.Field(field), value, TextLength(value));
}

SiteRecord EncodeSiteRecord(const SiteConfig& site) {
  SiteRecord record;
  const auto values = SiteValues(site);
  for (int i = 0; i < kSiteFieldCount; ++i) {
    StoreSiteField(record, static_cast<SiteField>(i), *values[static_cast<std::size_t>(i)]);
  }
  return record;
}

Text SiteNameFromEntered(const Text& entered) { return LeftText(entered, kSiteNameWidth); }

Text FlippedUploadToggle(const Text& toggle) {
  const Text upper = UpperCase(toggle);
  if (upper == "YES") return "NO";
  if (upper == "NO") return "YES";
  return toggle;
}

std::optional<Text> SiteFieldRule(SiteField field, const Text& value) {
  if (field != SiteField::kUploadToggle) {
    // Too long a name is refused here, whereas SiteNameFromEntered cuts it to fit.
    if (value.size() > static_cast<std::size_t>(kSiteNameWidth)) return std::nullopt;
    return value;
  }
  const Text upper = UpperCase(value);
  if (upper == "YES" || upper == "NO" || upper.empty()) return upper;
  return std::nullopt;
}

std::optional<Text> SiteFieldValue(const SiteRecord& record, SiteField field) {
  std::optional<Text> value = CountedFieldValue(record.Field(field));
  // The rule must give the value back unchanged: a stored "yes" comes back as "YES", so it has no
  // value here.
  if (!value || SiteFieldRule(field, *value) != value) return std::nullopt;
  return value;
}

void LoadSiteConfig(RecordFiles& files, SiteConfig& site) {
  files.OpenRecordFile(kSiteFile, kSiteFileName, kSiteRecordLength);
  // A file just created has length 0 and so counts no record, which leaves `site` as the caller
  // set it.
  if (SiteRecordCount(files.FileLength(kSiteFile)) < 1) {
    files.CloseFile(kSiteFile);
    return;
  }
  SiteRecord record;
  files.ReadRecord(kSiteFile, 1, record.bytes);
  // Decoding fills a separate SiteConfig, so a fatal length in a later field leaves `site` wholly
  // unchanged.
  site = DecodeSiteRecord(record);
  files.CloseFile(kSiteFile);
}

void SaveSiteConfig(RecordFiles& files, const SiteConfig& site) {
  files.OpenRecordFile(kSiteFile, kSiteFileName, kSiteRecordLength);
  // The record is built entirely from `site`, so nothing needs to be read first; whatever record 1
  // held is replaced.
  files.WriteRecord(kSiteFile, 1, EncodeSiteRecord(site).bytes);
  files.CloseFile(kSiteFile);
}

}  // namespace dacfg
