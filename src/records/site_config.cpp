#include "records/site_config.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace dacfg {

namespace {

constexpr int kSiteFile = 1;

// A counted text of the record: where it starts and its text width.
struct SiteField {
  std::size_t offset;
  std::size_t width;
};

// In record order: BBS name, SysOp first name, SysOp last name, upload toggle.
constexpr std::array<SiteField, 4> kSiteFields = {{{0, 40}, {42, 40}, {84, 40}, {126, 3}}};

std::array<Text*, 4> SiteValues(SiteConfig& s) {
  return {&s.BbsName, &s.SysopFirstName, &s.SysopLastName, &s.UploadToggle};
}

std::array<const Text*, 4> SiteValues(const SiteConfig& s) {
  return {&s.BbsName, &s.SysopFirstName, &s.SysopLastName, &s.UploadToggle};
}

std::span<std::uint8_t> FieldOf(std::span<std::uint8_t> record, const SiteField& f) {
  return record.subspan(f.offset, 2 + f.width);
}

}  // namespace

void LoadSiteConfig(RecordFiles& files, SiteConfig& site) {
  files.OpenRecordFile(kSiteFile, kSiteFileName, kSiteRecordLength);
  // A file counts as holding a record from half a record (66 bytes) on.
  const std::int16_t records =
      RoundToInteger(files.FileLength(kSiteFile) / static_cast<double>(kSiteRecordLength));
  if (records < 1) {
    files.CloseFile(kSiteFile);
    return;
  }
  std::array<std::uint8_t, kSiteRecordLength> record{};
  files.ReadRecord(kSiteFile, 1, record);
  const auto values = SiteValues(site);
  for (std::size_t i = 0; i < kSiteFields.size(); ++i) {
    *values[i] = ReadCountedText(FieldOf(record, kSiteFields[i]));
  }
  files.CloseFile(kSiteFile);
}

void SaveSiteConfig(RecordFiles& files, const SiteConfig& site) {
  files.CloseAllFiles();
  files.OpenRecordFile(kSiteFile, kSiteFileName, kSiteRecordLength);
  std::array<std::uint8_t, kSiteRecordLength> record{};
  const auto values = SiteValues(site);
  for (std::size_t i = 0; i < kSiteFields.size(); ++i) {
    WriteCountedText(FieldOf(record, kSiteFields[i]), *values[i], TextLength(*values[i]));
  }
  files.WriteRecord(kSiteFile, 1, record);
  files.CloseFile(kSiteFile);
}

}  // namespace dacfg
