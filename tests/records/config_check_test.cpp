// SPDX-License-Identifier: MIT
// The field rules that tell a stored value from odd bytes, and the checks
// that say what the program would make of a file.
#include "records/config_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace dacfg {
namespace {

// Writes a length word and text bytes into a field (the rest of the text
// area is left as it is).
void Put(std::span<std::uint8_t> field, std::uint16_t length, const Text& text) {
  field[0] = static_cast<std::uint8_t>(length & 0xFF);
  field[1] = static_cast<std::uint8_t>(length >> 8);
  std::copy(text.begin(), text.end(), field.begin() + 2);
}

Text Blanks(std::size_t n) { return Text(n, ' '); }

TEST(SiteFieldRules, WhatTheScreenStoresAndWhatItCannot) {
  EXPECT_EQ(SiteNameFromEntered(Text(41, 'x')), Text(40, 'x'));
  EXPECT_EQ(SiteNameFromEntered("Mira "), "Mira ");
  EXPECT_EQ(FlippedUploadToggle("yes"), "NO");
  EXPECT_EQ(FlippedUploadToggle("No"), "YES");
  EXPECT_EQ(FlippedUploadToggle("Y"), "Y");
  EXPECT_EQ(FlippedUploadToggle(""), "");

  EXPECT_EQ(SiteFieldRule(SiteField::kBbsName, Text(40, 'b')), Text(40, 'b'));
  EXPECT_EQ(SiteFieldRule(SiteField::kBbsName, Text(41, 'b')), std::nullopt);
  EXPECT_EQ(SiteFieldRule(SiteField::kUploadToggle, "yEs"), "YES");
  EXPECT_EQ(SiteFieldRule(SiteField::kUploadToggle, "no"), "NO");
  EXPECT_EQ(SiteFieldRule(SiteField::kUploadToggle, ""), "");
  EXPECT_EQ(SiteFieldRule(SiteField::kUploadToggle, "Y"), std::nullopt);
}

TEST(SiteFieldRules, AFieldIsAValueOnlyWhenStoringThatValueGivesItsBytes) {
  struct Case {
    SiteField field;
    std::uint16_t length;
    Text text;
    std::optional<Text> value;
  };
  const Case cases[] = {
      {SiteField::kBbsName, 4, "Mira" + Blanks(36), "Mira"},
      {SiteField::kBbsName, 5, "Mira" + Blanks(36), "Mira "},  // a typed blank
      {SiteField::kBbsName, 0, Blanks(40), ""},
      {SiteField::kBbsName, 40, Text(40, 'q'), Text(40, 'q')},
      {SiteField::kBbsName, 3, "Mira" + Blanks(36), std::nullopt},  // a byte past the length
      {SiteField::kBbsName, 45, Text(40, 'q'), std::nullopt},       // beyond the width
      {SiteField::kBbsName, 0xFFFF, Blanks(40), std::nullopt},      // negative
      {SiteField::kBbsName, 0, Text(40, '\0'), std::nullopt},       // NULs, not blanks
      {SiteField::kUploadToggle, 3, "YES", "YES"},
      {SiteField::kUploadToggle, 2, "NO ", "NO"},
      {SiteField::kUploadToggle, 0, "   ", ""},
      {SiteField::kUploadToggle, 3, "yes", std::nullopt},  // the rule stores capitals
      {SiteField::kUploadToggle, 1, "Y  ", std::nullopt},
  };
  for (const Case& c : cases) {
    SiteRecord record;
    Put(record.Field(c.field), c.length, c.text);
    EXPECT_EQ(SiteFieldValue(record, c.field), c.value) << c.length << " [" << c.text << "]";
    if (c.value) {
      SiteRecord stored = record;
      StoreSiteField(stored, c.field, *SiteFieldRule(c.field, *c.value));
      EXPECT_EQ(stored.bytes, record.bytes);
    }
  }
}

TEST(SiteRecordLayout, EncodeIsTheSaveAndDecodeTheLoad) {
  const SiteConfig site{"Lantern Street", "Mira", "Osgun", "NO"};
  const SiteRecord record = EncodeSiteRecord(site);
  EXPECT_EQ(record.bytes[0], 14);
  EXPECT_EQ(record.bytes[42], 4);
  EXPECT_EQ(record.bytes[84], 5);
  EXPECT_EQ(record.bytes[126], 2);
  EXPECT_EQ(Text(record.bytes.begin() + 128, record.bytes.end()), "NO ");
  const SiteConfig back = DecodeSiteRecord(record);
  EXPECT_EQ(back.bbs_name, site.bbs_name);
  EXPECT_EQ(back.upload_toggle, site.upload_toggle);
  EXPECT_EQ(SiteRecordCount(65), 0);
  EXPECT_EQ(SiteRecordCount(66), 1);
}

TEST(NodeFieldRules, AFieldIsAValueOnlyWhenTheScreenWouldStoreItSo) {
  struct Case {
    NodeField field;
    std::uint16_t length;
    Text text;
    std::optional<Text> value;
  };
  const Case cases[] = {
      {NodeField::kDropFile, 15, "C:\\BBS\\DOOR.SYS" + Blanks(25), "C:\\BBS\\DOOR.SYS"},
      {NodeField::kDropFile, 15, "c:\\bbs\\door.sys" + Blanks(25), std::nullopt},  // lower case
      {NodeField::kDropFile, 2, "\x84\x94" + Blanks(38), "\x84\x94"},  // only a-z are raised
      {NodeField::kXmodemSend, 9, "dsz sx %1" + Blanks(31), "dsz sx %1"},
      {NodeField::kXmodemSend, 41, Text(40, 'z'), std::nullopt},  // the editor's 41st key
      {NodeField::kXmodemSend, 0, Text(40, '\0'), std::nullopt},  // never written
      {NodeField::kZmodemReceive, 2, "rz" + Text(38, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    NodeConfig record;
    Put(record.Field(c.field), c.length, c.text);
    EXPECT_EQ(NodeFieldValue(record, c.field), c.value) << c.length << " [" << c.text << "]";
    if (c.value) {
      NodeConfig stored = record;
      SetNodeField(stored, c.field, *c.value);
      EXPECT_EQ(stored.bytes, record.bytes);
    }
  }
}

struct Expected {
  FindingKind kind;
  bool fault;
  int field;
  std::int64_t offset;
  std::int64_t value;
};

void ExpectFindings(const std::vector<Finding>& found, const std::vector<Expected>& expected) {
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind) << i;
    EXPECT_EQ(found[i].fault, expected[i].fault) << i;
    EXPECT_EQ(found[i].field, expected[i].field) << i;
    EXPECT_EQ(found[i].offset, expected[i].offset) << i;
    EXPECT_EQ(found[i].value, expected[i].value) << i;
  }
}

TEST(CheckSiteFile, AGoodRecordHasNoFindings) {
  EXPECT_TRUE(CheckSiteFile(131, EncodeSiteRecord({"BBS", "A", "B", "YES"})).empty());
  EXPECT_TRUE(CheckSiteFile(0, SiteRecord{}).empty());  // created at start-up
}

TEST(CheckSiteFile, EachFaultAndOddity) {
  SiteRecord record = EncodeSiteRecord({"BBS", "A", "B", "YES"});
  Put(record.Field(SiteField::kSysopFirstName), 0x8000, "");
  Put(record.Field(SiteField::kSysopLastName), 45, "");
  Put(record.Field(SiteField::kBbsName), 3, Text("B\0S", 3));
  Put(record.Field(SiteField::kUploadToggle), 1, "Y");
  const std::vector<Finding> found = CheckSiteFile(500, record);
  ExpectFindings(found, {
                            {FindingKind::kPartialRecord, false, -1, 0, 500},
                            {FindingKind::kNulInText, false, 0, 3, 3},
                            {FindingKind::kNegativeLength, true, 1, 42, -32768},
                            {FindingKind::kLengthBeyondWidth, false, 2, 84, 45},
                            {FindingKind::kBytesPastLength, false, 3, 129, 'E'},
                            {FindingKind::kOddUploadToggle, false, 3, 126, 1},
                        });
  EXPECT_EQ(found[2].code, ErrorCode::kIllegalFunctionCall);

  // The screen flips a toggle in any letter case: "no" is only not in
  // capitals, "NO " (three letters counted) is one it cannot flip.
  Put(record.Field(SiteField::kSysopFirstName), 1, "A");
  Put(record.Field(SiteField::kSysopLastName), 1, "B");
  Put(record.Field(SiteField::kBbsName), 3, "BBS");
  Put(record.Field(SiteField::kUploadToggle), 2, "no");
  ExpectFindings(CheckSiteFile(131, record), {{FindingKind::kBytesPastLength, false, 3, 130, 'S'},
                                              {FindingKind::kUploadToggleCase, false, 3, 126, 2}});
  Put(record.Field(SiteField::kUploadToggle), 3, "NO ");
  ExpectFindings(CheckSiteFile(131, record), {{FindingKind::kOddUploadToggle, false, 3, 126, 3}});
}

// The screen shows an empty toggle as YES; Enter then makes it NO. A field
// that lies past the end of a short file was never set: no oddity, but the
// toggle is empty.
TEST(CheckSiteFile, AnEmptyToggleIsShownAsYes) {
  ExpectFindings(CheckSiteFile(131, EncodeSiteRecord({"BBS", "A", "B", ""})),
                 {{FindingKind::kEmptyUploadToggle, false, 3, 126, 0}});
  SiteRecord short_file = EncodeSiteRecord({"BBS", "A", "B", "YES"});
  std::fill(short_file.bytes.begin() + 100, short_file.bytes.end(), std::uint8_t{0});
  ExpectFindings(CheckSiteFile(100, short_file),
                 {{FindingKind::kPartialRecord, false, -1, 0, 100},
                  {FindingKind::kBytesPastLength, false, 2, 100, 0},  // the last name's end
                  {FindingKind::kEmptyUploadToggle, false, 3, 126, 0}});
}

TEST(CheckSiteFile, ALengthTooLargeToCountOverflowsAndAShortFileHoldsNoRecord) {
  SiteRecord negative;
  Put(negative.Field(SiteField::kBbsName), 0xFFFF, "");
  // Under half a record nothing is read, so the negative length does no harm.
  ExpectFindings(CheckSiteFile(65, negative), {{FindingKind::kPartialRecord, false, -1, 0, 65}});
  const std::vector<Finding> large = CheckSiteFile(4292543, SiteRecord{});
  ExpectFindings(large, {{FindingKind::kFileTooLarge, true, -1, 0, 4292543}});
  EXPECT_EQ(large[0].code, ErrorCode::kOverflow);
  EXPECT_FALSE(CheckSiteFile(4292542, EncodeSiteRecord({"", "", "", "NO"}))[0].fault);
}

TEST(CheckNodeFile, FaultsAndOdditiesWithTheirOffsetsInTheFile) {
  NodeConfig record;
  SetNodeField(record, NodeField::kDropFile, "DOOR.SYS");
  Put(record.Field(NodeField::kYmodemSend), 0xFFFE, "");
  Put(record.Field(NodeField::kZmodemReceive), 50, "");
  const std::vector<Finding> found = CheckNodeRecord(3, record);
  ExpectFindings(found, {
                            {FindingKind::kNegativeLength, true, 2, 588 + 84, -2},
                            {FindingKind::kLengthBeyondWidth, false, 6, 588 + 252, 50},
                            {FindingKind::kNulInText, false, 6, 588 + 254, 50},
                        });
  EXPECT_TRUE(found[0].node_file);
  EXPECT_EQ(found[0].node, 3);
  EXPECT_TRUE(CheckNodeRecord(1, NodeConfig{}).empty());  // never written

  EXPECT_TRUE(CheckNodeFileLength(294 * 255).empty());
  ExpectFindings(CheckNodeFileLength(300), {{FindingKind::kPartialRecord, false, -1, 0, 300}});
  ExpectFindings(CheckNodeFileLength(294 * 256),
                 {{FindingKind::kPastLastNode, false, -1, 294 * 255, 294 * 256}});
  EXPECT_EQ(NodeRecordsPresent(0), 0);
  EXPECT_EQ(NodeRecordsPresent(295), 2);
  EXPECT_EQ(NodeRecordsPresent(294 * 300), 255);
}

// Bytes the screen keeps but would not store so: each control byte inside
// the length (an Escape typed in the editor is stored as byte 27), the
// first byte past the length that is not a blank, a lower-case drop file.
TEST(CheckNodeFile, ControlBytesAndBytesTheScreenWouldNotStore) {
  struct Case {
    NodeField field;
    std::uint16_t length;
    Text text;
    std::vector<Expected> expected;
  };
  constexpr int kX = static_cast<int>(NodeField::kXmodemSend);
  constexpr int kDrop = static_cast<int>(NodeField::kDropFile);
  const Case cases[] = {
      {NodeField::kXmodemSend,
       5,
       "a\x1b[2J" + Blanks(35),
       {{FindingKind::kControlByte, false, kX, 294 + 42 + 2 + 1, 27}}},
      {NodeField::kXmodemSend,
       3,
       Text("\x01\x7f\x1f", 3) + Blanks(37),
       {{FindingKind::kControlByte, false, kX, 294 + 44, 1},
        {FindingKind::kControlByte, false, kX, 294 + 45, 127},
        {FindingKind::kControlByte, false, kX, 294 + 46, 31}}},
      // Past the length a control byte is not used: it is only not a blank.
      {NodeField::kXmodemSend,
       2,
       "sx\x1b" + Blanks(37),
       {{FindingKind::kBytesPastLength, false, kX, 294 + 46, 27}}},
      {NodeField::kXmodemSend,
       2,
       "sx" + Text(38, '\0'),
       {{FindingKind::kBytesPastLength, false, kX, 294 + 46, 0}}},
      {NodeField::kDropFile,
       8,
       "DOOR.sys" + Blanks(32),
       {{FindingKind::kLowerCaseDropFile, false, kDrop, 294 + 2 + 5, 's'}}},
      {NodeField::kXmodemSend, 8, "dsz sx %" + Blanks(32), {}},  // lower case is fine here
      {NodeField::kXmodemSend, 0, Text(40, '\0'), {}},           // never set
      {NodeField::kXmodemSend, 0, Blanks(40), {}},               // set empty
  };
  for (const Case& c : cases) {
    NodeConfig record;
    Put(record.Field(c.field), c.length, c.text);
    SCOPED_TRACE(c.text);
    ExpectFindings(CheckNodeRecord(2, record), c.expected);
  }
}

}  // namespace
}  // namespace dacfg
