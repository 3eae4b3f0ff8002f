// SPDX-License-Identifier: MIT
#include "records/config_check.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include "files/counted_field.hpp"

namespace dacfg {

namespace {

// The code with which f ends the program, or nothing.
template <typename F>
std::optional<ErrorCode> FatalCodeOf(F&& f) {
  try {
    f();
  } catch (const FatalErrorException& e) {
    return e.code;
  }
  return std::nullopt;
}

Finding Warning(FindingKind kind, bool node_file, int node, int field, std::int64_t offset,
                std::int64_t value) {
  return {kind, false, {}, node_file, node, field, offset, value};
}

// The findings of one counted text at `offset` in the file.
void CheckField(std::span<const std::uint8_t> field, bool node_file, int node, int index,
                std::int64_t offset, std::vector<Finding>& out) {
  if (IsNeverSet(field)) return;
  const std::int16_t length = CountedLength(field);
  // The program's own reader decides what is fatal; its text is dropped here.
  if (const auto code = FatalCodeOf([&] { ReadCountedText(field); })) {
    out.push_back(
        {FindingKind::kNegativeLength, true, *code, node_file, node, index, offset, length});
    return;
  }
  const auto width = static_cast<std::int16_t>(field.size() - 2);
  if (length > width) {
    out.push_back(Warning(FindingKind::kLengthBeyondWidth, node_file, node, index, offset, length));
  }
  // The length is not negative here, so the cast holds. A length of 60 in a 40-byte text gives 60
  // > 40, a warning, and used = 40; a length of 5 leaves bytes 5 to 39 for the blank check below.
  const std::size_t used = static_cast<std::size_t>(std::min(length, width));
  const auto all = field.subspan(2);
  const auto text = all.first(used);
  // Turns an index in the text into a file offset, past the length word: index 0 of the field at
  // 42 is byte 44.
  const auto at = [&](std::size_t i) { return offset + 2 + static_cast<std::int64_t>(i); };
  // Only the first NUL is reported, with the length as its value; the loop below leaves NULs out
  // but reports each other control byte.
  const auto nul = std::find(text.begin(), text.end(), std::uint8_t{0});
  if (nul != text.end()) {
    out.push_back(Warning(FindingKind::kNulInText, node_file, node, index,
                          at(static_cast<std::size_t>(nul - text.begin())), length));
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] >= 1 && text[i] < 32) || text[i] == 127) {
      out.push_back(Warning(FindingKind::kControlByte, node_file, node, index, at(i), text[i]));
    }
  }
  for (std::size_t i = used; i < all.size(); ++i) {
    if (all[i] != ' ') {
      out.push_back(Warning(FindingKind::kBytesPastLength, node_file, node, index, at(i), all[i]));
      // One finding per field is enough, or a tail of NULs would give one for each byte.
      break;
    }
  }
  // The index alone does not do: 0 is also the BBS name in the site file.
  if (node_file && index == static_cast<int>(NodeField::kDropFile)) {
    const auto lower =
        std::find_if(text.begin(), text.end(), [](std::uint8_t b) { return b >= 'a' && b <= 'z'; });
    if (lower != text.end()) {
      out.push_back(Warning(FindingKind::kLowerCaseDropFile, node_file, node, index,
                            at(static_cast<std::size_t>(lower - text.begin())), *lower));
    }
  }
}

}  // namespace

std::vector<Finding> CheckSiteFile(std::int64_t length, const SiteRecord& record) {
  std::vector<Finding> out;
  std::optional<ErrorCode> overflow;
  // Tested before the cast to 32 bits below, which would otherwise change the length and hide the
  // overflow.
  if (length > std::numeric_limits<std::int32_t>::max()) {
    overflow = ErrorCode::kOverflow;  // the length does not fit a long
  } else {
    // 4,292,543 / 131 is just above 32767.5 and rounds to 32768, one more than 16 bits hold.
    overflow = FatalCodeOf([&] { SiteRecordCount(static_cast<std::int32_t>(length)); });
  }
  if (overflow) {
    out.push_back({FindingKind::kFileTooLarge, true, *overflow, false, 0, -1, 0, length});
    // The record is not looked at, since start-up counts the records first and would end before
    // reading it.
    return out;
  }
  if (length % kSiteRecordLength != 0) {
    out.push_back(Warning(FindingKind::kPartialRecord, false, 0, -1, 0, length));
  }
  // With 65 bytes the count rounds to 0 and the program never reads the record, so its fields
  // cannot matter; the partial record is still reported.
  if (SiteRecordCount(static_cast<std::int32_t>(length)) < 1) return out;
  for (int i = 0; i < kSiteFieldCount; ++i) {
    const auto field = static_cast<SiteField>(i);
    CheckField(record.Field(field), false, 0, i, static_cast<std::int64_t>(SiteFieldOffset(field)),
               out);
  }
  const auto toggle = record.Field(SiteField::kUploadToggle);
  // A negative length is already a finding of CheckField, and reading it here would throw out of
  // the check. A toggle never set, which CheckField passes over, is reported below as empty.
  if (CountedLength(toggle) >= 0) {
    const Text value = ReadCountedText(toggle);
    if (value != "YES" && value != "NO") {
      // The screen's toggle compares without regard to case; it shows an
      // empty one as YES.
      const bool flips = FlippedUploadToggle(value) != value;
      // Empty is tested first because flipping leaves it unchanged too. "Yes" flips to "NO" and so
      // is a matter of case; "MAYBE" stays as it is and is odd.
      const FindingKind kind = value.empty() ? FindingKind::kEmptyUploadToggle
                               : flips       ? FindingKind::kUploadToggleCase
                                             : FindingKind::kOddUploadToggle;
      out.push_back(Warning(kind, false, 0, static_cast<int>(SiteField::kUploadToggle),
                            static_cast<std::int64_t>(SiteFieldOffset(SiteField::kUploadToggle)),
                            CountedLength(toggle)));
    }
  }
  return out;
}

int NodeRecordsPresent(std::int64_t length) {
  // Rounds up: 294 bytes give 1, 295 give 588 / 294 = 2, and 0 give 0. The limit is applied in 64
  // bits, before the narrowing to int.
  const std::int64_t records = (length + kNodeRecordLength - 1) / kNodeRecordLength;
  return static_cast<int>(std::min<std::int64_t>(records, kLastNode));
}

std::vector<Finding> CheckNodeFileLength(std::int64_t length) {
  std::vector<Finding> out;
  if (length % kNodeRecordLength != 0) {
    out.push_back(Warning(FindingKind::kPartialRecord, true, 0, -1, 0, length));
  }
  // 255 x 294 = 74,970, which is also the offset of the first byte nothing reads.
  constexpr std::int64_t kAllNodes = std::int64_t{kLastNode} * kNodeRecordLength;
  if (length > kAllNodes) {
    out.push_back(Warning(FindingKind::kPastLastNode, true, 0, -1, kAllNodes, length));
  }
  return out;
}

std::vector<Finding> CheckNodeRecord(std::int16_t node, const NodeConfig& record) {
  std::vector<Finding> out;
  // Nodes count from 1: node 2 starts at 294, and its field 3 at 294 + 3 x 42 = 420.
  const std::int64_t start = (std::int64_t{node} - 1) * kNodeRecordLength;
  for (int i = 0; i < kNodeFieldCount; ++i) {
    CheckField(record.Field(static_cast<NodeField>(i)), true, node, i, start + i * kNodeFieldSize,
               out);
  }
  return out;
}

}  // namespace dacfg
