// SPDX-License-Identifier: MIT
#include "records/node_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/fatal_error.hpp"
#include "support/counted_text.hpp"
#include "support/fatal_code.hpp"
#include "support/node_files.hpp"

namespace dacfg {
namespace {

using test::FatalCodeOf;

using test::Bytes;

// The 42 bytes a field should hold: the length word, then the text area.
Bytes FieldBytes(int length, const Text& area) {
  // Length and text are given separately so that a test can make them disagree, such as a length
  // of 50 over 40 bytes.
  return test::BytesOf(test::CountedBytes(length, area));
}

// The text must be at most 40 bytes; a longer one would wrap the unsigned subtraction.
Text Blanked(const Text& t) { return t + Text(40 - t.size(), ' '); }

TEST(NodeConfigLayout, SevenFieldsOf42BytesInRecordOrder) {
  // The door reads the fields at these offsets.
  const struct {
    NodeField field;
    std::size_t offset;
  } fields[] = {{NodeField::kDropFile, 0},        {NodeField::kXmodemSend, 42},
                {NodeField::kYmodemSend, 84},     {NodeField::kZmodemSend, 126},
                {NodeField::kXmodemReceive, 168}, {NodeField::kYmodemReceive, 210},
                {NodeField::kZmodemReceive, 252}};
  EXPECT_EQ(sizeof(NodeConfig::bytes), 294u);
  NodeConfig record;
  for (const auto& f : fields) {
    // Each field is marked with its own offset, such as "#168", and all are written before any is
    // checked. Swapped fields, or a write that spills into a neighbour, therefore show up.
    SetNodeField(record, f.field, "#" + std::to_string(f.offset));
  }
  for (const auto& f : fields) {
    // The length counts the # and the digits: 2 for "#0", 4 for "#168".
    const Bytes expected = FieldBytes(static_cast<int>(1 + std::to_string(f.offset).size()),
                                      Blanked("#" + std::to_string(f.offset)));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record.bytes.begin() + f.offset))
        << "field at " << f.offset;
  }
}

TEST(NodeConfigField, StoresTheEnteredText) {
  const Text forty(40, 'q');
  // An arrow key adds two bytes, a NUL and a letter, so one typed after 39 characters takes the
  // text to 41. The explicit size of 2 is needed because a plain string literal would end at the
  // NUL.
  const Text forty_one = Text(39, 'w') + Text(std::string_view("\0K", 2));  // an arrow typed at 39
  const struct {
    const char* name;
    NodeField field;
    Text entered;
    std::uint16_t length;
    Text area;     // the 40 stored bytes
    Text offered;  // what the editor is offered next time
  } cases[] = {
      {"drop file in capitals", NodeField::kDropFile, "c:\\pcb\\door.sys", 15,
       Blanked("C:\\PCB\\DOOR.SYS"), "C:\\PCB\\DOOR.SYS"},
      {"only a to z raised", NodeField::kDropFile, "a\x84z{\x91", 5, Blanked("A\x84Z{\x91"),
       "A\x84Z{\x91"},
      {"command line in the case typed", NodeField::kXmodemSend, "Dsz port 2 sx %1", 16,
       Blanked("Dsz port 2 sx %1"), "Dsz port 2 sx %1"},
      {"trailing blanks counted", NodeField::kZmodemReceive, "dsz rz   ", 9, Blanked("dsz rz   "),
       "dsz rz   "},
      {"empty text", NodeField::kYmodemReceive, "", 0, Text(40, ' '), ""},
      {"exactly 40", NodeField::kXmodemReceive, forty, 40, forty, forty},
      {"41 cut to 40, length 41", NodeField::kYmodemSend, forty_one, 41, forty_one.substr(0, 40),
       forty_one.substr(0, 40)},
      {"41 drop file", NodeField::kDropFile, Text(39, 'd') + Text(std::string_view("\0P", 2)), 41,
       Text(39, 'D') + Text(1, '\0'), Text(39, 'D') + Text(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeConfig record;
    // A filler that is neither a blank nor a NUL shows which bytes the store touched, and that it
    // pads its own text area with blanks.
    record.bytes.fill(0xEE);
    SetNodeField(record, c.field, c.entered);

    // The enumerators serve as field numbers in record order, so a field starts at its number
    // times 42.
    const std::size_t at = static_cast<std::size_t>(c.field) * 42;
    const Bytes expected = FieldBytes(c.length, c.area);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record.bytes.begin() + at));
    // The other fields keep their bytes.
    EXPECT_TRUE(std::all_of(record.bytes.begin(), record.bytes.begin() + at,
                            [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(record.bytes.begin() + at + 42, record.bytes.end(),
                            [](std::uint8_t b) { return b == 0xEE; }));

    // The editor is offered the counted part, at most 40 bytes: a stored length of 41 still gives
    // 40. The display text ignores the length and takes the whole area.
    EXPECT_EQ(NodeFieldEditText(record, c.field), c.offered);
    EXPECT_EQ(NodeFieldDisplayText(record, c.field), c.area);
  }
}

// Puts the bytes in directly instead of through SetNodeField, so lengths that do not match the
// text can be tried too.
NodeConfig WithField(std::uint16_t length, const Text& area) {
  NodeConfig record;
  const Bytes bytes = FieldBytes(length, area);
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin() + 42);  // the X-modem send field
  return record;
}

TEST(NodeConfigField, OffersTheStoredLengthAndShowsAll40Bytes) {
  const Text area = Blanked("ABCD");
  const Text nuls(40, '\0');
  const struct {
    std::uint16_t length;
    Text area;
    Text offered;
  } cases[] = {
      {5, area, "ABCD "},  {0, area, ""}, {40, area, area},
      {50, area, area},    {0, nuls, ""}, {2, Text("AB") + Text(38, '\0'), "AB"},
      {32767, area, area},
  };
  // With "ABCD" and blanks stored, length 5 offers "ABCD " and length 0 offers nothing, while 50
  // and 32767 both stop at the 40 bytes there are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const NodeConfig record = WithField(c.length, c.area);
    EXPECT_EQ(NodeFieldEditText(record, NodeField::kXmodemSend), c.offered);
    EXPECT_EQ(NodeFieldDisplayText(record, NodeField::kXmodemSend), c.area);
  }
}

TEST(NodeConfigField, NegativeLengthCannotBeEditedButShows) {
  // The length word is read as signed 16-bit, so these are -1 and -32768. Editing needs the length
  // and fails; display does not use it and still works.
  for (const std::uint16_t length : {0xFFFF, 0x8000}) {
    const NodeConfig record = WithField(length, Blanked("ABCD"));
    EXPECT_EQ(FatalCodeOf([&] { NodeFieldEditText(record, NodeField::kXmodemSend); }),
              ErrorCode::kIllegalFunctionCall)
        << length;
    EXPECT_EQ(NodeFieldDisplayText(record, NodeField::kXmodemSend), Blanked("ABCD"));
  }
}

TEST(NodeConfigField, NeverWrittenRecordIsEmptyTextsOfNuls) {
  const NodeConfig record;
  // Walks the fields by number, which relies on the enumerators running from 0 without gaps.
  for (int f = 0; f < kNodeFieldCount; ++f) {
    EXPECT_EQ(NodeFieldEditText(record, static_cast<NodeField>(f)), "");
    EXPECT_EQ(NodeFieldDisplayText(record, static_cast<NodeField>(f)), Text(40, '\0'));
  }
}

class NodeFile : public test::InTempDirectory {
 protected:
  void TearDown() override {
    // The files are closed before the base fixture takes down the directory they were opened in.
    files.CloseAllFiles();
    InTempDirectory::TearDown();
  }
  RecordFiles files;
};

TEST_F(NodeFile, OpenCreatesAnEmptyFile) {
  OpenNodeFile(files);
  EXPECT_TRUE(files.IsOpen(kNodeFile));
  ASSERT_TRUE(Exists("Node.cfg"));
  EXPECT_TRUE(test::ReadBytes("Node.cfg").empty());
}

TEST_F(NodeFile, OpenClosesTheFileThatIsOpen) {
  files.OpenRecordFile(1, "DA.CFG", 131);
  OpenNodeFile(files);  // no "File already open"
  NodeConfig record;
  SetNodeField(record, NodeField::kDropFile, "x");
  // Record 1 must land in the newly opened file: Node.cfg grows to one record of 294 bytes and
  // DA.CFG stays empty.
  WriteNodeConfig(files, 1, record);
  EXPECT_EQ(test::ReadBytes("Node.cfg").size(), 294u);
  EXPECT_TRUE(test::ReadBytes("DA.CFG").empty());
}

TEST_F(NodeFile, NodeFiveInAnEmptyFile) {
  OpenNodeFile(files);
  NodeConfig record;
  // The filler proves that a read past the end clears the whole record instead of leaving old
  // bytes in it.
  record.bytes.fill(0x55);
  ReadNodeConfig(files, 5, record);
  EXPECT_TRUE(
      std::all_of(record.bytes.begin(), record.bytes.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(test::ReadBytes("Node.cfg").empty()) << "reading does not grow the file";

  SetNodeField(record, NodeField::kDropFile, "door.sys");
  WriteNodeConfig(files, 5, record);

  // Nodes 1 to 4 take 4 * 294 = 1176 bytes, so node 5 starts at offset 1176 and the file ends at
  // 1470.
  Bytes expected(4 * 294, 0);  // the gap reads like nodes beyond the end
  const Bytes field = FieldBytes(8, Blanked("DOOR.SYS"));
  expected.insert(expected.end(), field.begin(), field.end());
  expected.resize(1470, 0);  // six fields of length 0 and NUL text
  EXPECT_EQ(test::ReadBytes("Node.cfg"), expected);
}

TEST_F(NodeFile, WritingANodeLeavesTheOthers) {
  // Three whole records and a tail of 10 bytes, so the test also shows that a write neither cuts
  // off nor pads an incomplete last record.
  Bytes before(3 * 294 + 10);
  // The pattern gives neighbouring records different bytes: record 1 starts with 0 and record 2
  // with 294 * 7 modulo 256, which is 10. Reading at the wrong offset would fail.
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 7);
  test::WriteBytes("Node.cfg", before);
  OpenNodeFile(files);
  NodeConfig record;
  ReadNodeConfig(files, 2, record);
  EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), before.begin() + 294));
  SetNodeField(record, NodeField::kZmodemSend, "dsz sz");
  WriteNodeConfig(files, 2, record);

  Bytes expected = before;
  // Only bytes 294 to 587 may change; the rest of the file is compared with what was there before.
  std::copy(record.bytes.begin(), record.bytes.end(), expected.begin() + 294);
  EXPECT_EQ(test::ReadBytes("Node.cfg"), expected);
}

TEST_F(NodeFile, ShortRecordReadsZerosPastTheEnd) {
  // 300 bytes are one record and 6 bytes of the second, so node 2 has 6 stored bytes and 288 that
  // must read as zero.
  Bytes before(300, 'a');
  test::WriteBytes("Node.cfg", before);
  OpenNodeFile(files);
  NodeConfig record;
  ReadNodeConfig(files, 2, record);
  EXPECT_TRUE(std::all_of(record.bytes.begin(), record.bytes.begin() + 6,
                          [](std::uint8_t b) { return b == 'a'; }));
  EXPECT_TRUE(std::all_of(record.bytes.begin() + 6, record.bytes.end(),
                          [](std::uint8_t b) { return b == 0; }));
  // Zeros are filled in only in memory; the read leaves the short file at its length.
  EXPECT_EQ(test::ReadBytes("Node.cfg"), before);
}

}  // namespace
}  // namespace dacfg
