// SPDX-License-Identifier: MIT
#include "records/site_config.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "records/node_config.hpp"
#include "support/counted_text.hpp"
#include "support/file_test_support.hpp"

namespace dacfg {
namespace {

using test::Bytes;
using test::FatalCodeOf;
using test::ReadBytes;
using test::WriteBytes;

using test::BytesOf;
using test::CountedBytes;

// t may be no longer than width: the subtraction is unsigned, so a longer text would wrap to a
// huge count of blanks. "Abcd" at width 40 gains 36 blanks.
Text Padded(const Text& t, std::size_t width) { return t + Text(width - t.size(), ' '); }

// Each argument is a length word followed by its text, as CountedBytes builds it. With names
// padded to 40 and a toggle of 3 the sum is 3 * (2 + 40) + 2 + 3 = 131 bytes, so the length words
// lie at 0, 42, 84 and 126.
Bytes Record(const std::string& bbs, const std::string& first, const std::string& last,
             const std::string& toggle) {
  return BytesOf(bbs + first + last + toggle);
}

class SiteConfigTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  // fs stands above files because members are built in the order of declaration and files is made
  // from it.
  test::FailingFileSystem fs;
  RecordFiles files{fs};
  SiteConfig s;

  void ExpectEmptyValues() const {
    EXPECT_EQ(s.bbs_name, "");
    EXPECT_EQ(s.sysop_first_name, "");
    EXPECT_EQ(s.sysop_last_name, "");
    EXPECT_EQ(s.upload_toggle, "");
  }
};

TEST_F(SiteConfigTest, AMissingFileIsCreatedEmpty) {
  LoadSiteConfig(files, s);
  ExpectEmptyValues();
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(fs.ListCurrentDirectory(), std::vector<std::string>{"DA.CFG"});
  EXPECT_EQ(ReadBytes("DA.CFG"), Bytes{});
}

// The record count is the file size over 131, rounded: 65 / 131 is 0.496 and gives no record,
// while 66 / 131 is 0.504 and gives one, as the next test shows.
TEST_F(SiteConfigTest, UpTo65BytesHoldNoRecordAndStayAsTheyAre) {
  for (const std::size_t size : {1u, 65u}) {
    const Bytes original(size, 7);
    WriteBytes("DA.CFG", original);
    LoadSiteConfig(files, s);
    ExpectEmptyValues();
    EXPECT_FALSE(files.IsOpen(1));
    EXPECT_EQ(ReadBytes("DA.CFG"), original);
  }
  EXPECT_EQ(fs.reads, 0);
}

TEST_F(SiteConfigTest, A66ByteFileReadsZeroBytesForTheRest) {
  // The BBS name whole, the first name's length and 22 of its 40 bytes.
  const Bytes file =
      BytesOf(CountedBytes(4, Padded("Abcd", 40)) + CountedBytes(30, "Johnny Appleseed Jones"));
  ASSERT_EQ(file.size(), 66u);
  WriteBytes("DA.CFG", file);

  LoadSiteConfig(files, s);
  EXPECT_EQ(s.bbs_name, "Abcd");
  // The length word says 30 but the file ends after 22 characters, so 8 zero bytes fill the text;
  // the length words after it read as zero and make the last two values empty.
  EXPECT_EQ(s.sysop_first_name, "Johnny Appleseed Jones" + Text(8, '\0'));
  EXPECT_EQ(s.sysop_last_name, "");
  EXPECT_EQ(s.upload_toggle, "");
  EXPECT_EQ(ReadBytes("DA.CFG"), file);
}

TEST_F(SiteConfigTest, TheLengthWordsPickTheText) {
  // Length 45 is more than the 40 bytes of the field and is cut to 40, so the padding comes back
  // with the name; length 3 cuts "Foobar" to "Foo"; length 5 keeps the leading blank of " lo w".
  Bytes file =
      Record(CountedBytes(45, Padded("Long Name BBS", 40)), CountedBytes(3, Padded("Foobar", 40)),
             CountedBytes(5, Padded(" lo w", 40)), CountedBytes(3, "yes"));
  // Bytes after the record are no part of it.
  const Bytes tail = BytesOf(CountedBytes(9, "tail bytes"));
  file.insert(file.end(), tail.begin(), tail.end());
  WriteBytes("DA.CFG", file);

  LoadSiteConfig(files, s);
  EXPECT_EQ(s.bbs_name, Padded("Long Name BBS", 40));
  EXPECT_EQ(s.sysop_first_name, "Foo");
  EXPECT_EQ(s.sysop_last_name, " lo w");
  EXPECT_EQ(s.upload_toggle, "yes");
  EXPECT_EQ(ReadBytes("DA.CFG"), file);
}

TEST_F(SiteConfigTest, ANegativeLengthIsAnIllegalFunctionCall) {
  const Bytes file = Record(CountedBytes(3, Padded("BBS", 40)), CountedBytes(0, Padded("", 40)),
                            CountedBytes(0, Padded("", 40)), CountedBytes(-1, "YES"));
  WriteBytes("DA.CFG", file);
  EXPECT_EQ(FatalCodeOf([&] { LoadSiteConfig(files, s); }), ErrorCode::kIllegalFunctionCall);
  EXPECT_EQ(ReadBytes("DA.CFG"), file);
}

TEST_F(SiteConfigTest, ARecordCountBeyond32767Overflows) {
  // resize_file needs a file that exists, hence the empty one first.
  WriteBytes("DA.CFG", {});
  // 32767 * 131 + 65 = 4292542: the quotient rounds down to 32767, the largest signed 16-bit
  // value. One byte more rounds up to 32768 and overflows.
  std::filesystem::resize_file("DA.CFG", 4292542);  // a hole of zero bytes
  LoadSiteConfig(files, s);
  ExpectEmptyValues();
  std::filesystem::resize_file("DA.CFG", 4292543);
  EXPECT_EQ(FatalCodeOf([&] { LoadSiteConfig(files, s); }), ErrorCode::kOverflow);
}

TEST_F(SiteConfigTest, SaveWritesTheWholeRecordExactly) {
  // The blank at the end here and the one at the start of the first name count towards the lengths
  // 10 and 4, which is what tells them from padding.
  s.bbs_name = "the Board ";
  s.sysop_first_name = " ann";
  s.sysop_last_name = "";
  s.upload_toggle = "NO";
  SaveSiteConfig(files, s);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(ReadBytes("DA.CFG"),
            Record(CountedBytes(10, Padded("the Board ", 40)), CountedBytes(4, Padded(" ann", 40)),
                   CountedBytes(0, Padded("", 40)), CountedBytes(2, "NO ")));

  // Loaded back exactly as typed.
  SiteConfig saved = s;
  // Without this reset the load could do nothing and the comparisons would still hold.
  s = SiteConfig{};
  LoadSiteConfig(files, s);
  EXPECT_EQ(s.bbs_name, saved.bbs_name);
  EXPECT_EQ(s.sysop_first_name, saved.sysop_first_name);
  EXPECT_EQ(s.sysop_last_name, saved.sysop_last_name);
  EXPECT_EQ(s.upload_toggle, "NO");
}

TEST_F(SiteConfigTest, SaveWithNothingLoadedWritesBlanksAndZeroLengths) {
  SaveSiteConfig(files, s);
  EXPECT_EQ(ReadBytes("DA.CFG"),
            Record(CountedBytes(0, Padded("", 40)), CountedBytes(0, Padded("", 40)),
                   CountedBytes(0, Padded("", 40)), CountedBytes(0, "   ")));
}

TEST_F(SiteConfigTest, SaveRewritesOnlyTheFirst131BytesOfALongerFile) {
  // Bytes 131 to 299 of the pattern must come through, so a save that truncates or recreates the
  // file fails here.
  Bytes file = test::Pattern(300);
  WriteBytes("DA.CFG", file);
  s.upload_toggle = "YES";
  SaveSiteConfig(files, s);
  const Bytes record = Record(CountedBytes(0, Padded("", 40)), CountedBytes(0, Padded("", 40)),
                              CountedBytes(0, Padded("", 40)), CountedBytes(3, "YES"));
  std::copy(record.begin(), record.end(), file.begin());
  EXPECT_EQ(ReadBytes("DA.CFG"), file);
}

// The two files have numbers of their own: the save needs no closing of the
// node file, which stays open for the Node Setup screen's next write.
TEST_F(SiteConfigTest, SaveLeavesTheNodeFileOpen) {
  OpenNodeFile(files);
  s.bbs_name = "X";
  SaveSiteConfig(files, s);
  EXPECT_FALSE(files.IsOpen(kSiteFile));
  ASSERT_TRUE(files.IsOpen(kNodeFile));
  const SiteRecord saved = EncodeSiteRecord(s);
  EXPECT_EQ(ReadBytes("DA.CFG"), Bytes(saved.bytes.begin(), saved.bytes.end()));
  // Record 1 is written without another OpenNodeFile, which relies on that file number still being
  // open; an empty NodeConfig encodes as 294 zero bytes.
  WriteNodeConfig(files, 1, NodeConfig{});
  EXPECT_EQ(ReadBytes("Node.cfg"), Bytes(294, 0));
}

TEST_F(SiteConfigTest, AFailedSaveEndsTheProgramAndLeavesTheFile) {
  const Bytes original = test::Pattern(131);
  WriteBytes("DA.CFG", original);
  s.bbs_name = "new";
  fs.write_error = ENOSPC;
  EXPECT_EQ(FatalCodeOf([&] { SaveSiteConfig(files, s); }), ErrorCode::kDiskFull);
  EXPECT_EQ(ReadBytes("DA.CFG"), original);
}

}  // namespace
}  // namespace dacfg
