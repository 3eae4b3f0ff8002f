// SPDX-License-Identifier: MIT
// dacfg-tool's commands on real files in a scratch directory: round trips,
// import refusals, check, set and copy-node, file failures and the lock.
#include "tool/tool_commands.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/file_test_support.hpp"
#include "support/tool_test_support.hpp"
#include "tool/document_reader.hpp"
#include "tool/document_writer.hpp"

namespace dacfg::tool {
namespace {

using test::InDirectory;
using test::ReadFile;
using test::WriteFile;

// Runs the tool's commands on real files and compares bytes, printed text and status. The fixture
// gives each test a directory, a file system that counts writes and can be made to fail, and a
// RecordFiles on it; Fixtures, Install and ExportOf supply file pairs for round trips. A site
// record is 131 bytes: three fields of a 2-byte length and 40 characters, then one of 2 and 3. A
// node record is seven 42-byte fields, so node n starts at (n - 1) * 294. Import refusals come
// back as a status, file failures as a thrown FileFailure.
class ToolCommandsTest : public ::testing::Test {
 protected:
  test::ScratchDirectory dir;
  test::FailingFileSystem fs;
  // Works on the fs declared above it, which must therefore be constructed first. Tests set faults
  // on fs later and see them take effect here.
  RecordFiles files{fs};
  Output output;

  // Uses a RecordFiles of its own on the default file system, so an export made for comparison
  // meets none of the faults set on fs and does not add to its write count. A Refusal thrown by
  // Export passes through to the caller.
  static std::string ExportHere() {
    Output o;
    RecordFiles f;
    EXPECT_EQ(Export(f, o), kStatusOk);
    return o.out;
  }
};

// A missing optional means there is no such file, while an empty string means a file of zero
// bytes. The round trips must keep the two apart.
struct Fixture {
  const char* name;
  std::optional<std::string> site;
  std::optional<std::string> node;
};

// The record the screens save for a site never edited.
std::string EncodedSite() {
  const SiteRecord record = EncodeSiteRecord(SiteConfig{});
  return std::string(record.bytes.begin(), record.bytes.end());
}

// An export without its "site_file" and "node_file": the records alone.
std::string WithoutFiles(const std::string& json) {
  // The result ends before the closing brace and is no longer JSON; it serves only to compare two
  // exports. The search cannot hit a text value, since a raw line feed cannot stand inside a JSON
  // string.
  const std::size_t files = json.find(",\n  \"site_file\"");
  return files == std::string::npos ? json : json.substr(0, files);
}

// The sizes sit on the edges of the layout. A site file holds a record from 66 bytes on, so 65 is
// none and 66 is the shortest. Node records end at 294 * 255 = 74970, so 74971 bytes leave a tail
// of one, and 294 * 256 + 17 leave 311. A file of 294 * 2 + 5 bytes ends five bytes into node 3.
std::vector<Fixture> Fixtures() {
  return {
      {"odd records", test::OddSiteFile(), test::OddNodeFile()},
      {"short site file", test::OddSiteFile().substr(0, 100), std::string(294 * 2 + 5, '\0')},
      {"random bytes", test::RandomBytes(131, 1), test::RandomBytes(294 * 255, 2)},
      {"random with tails", test::RandomBytes(400, 3), test::RandomBytes(294 * 256 + 17, 4)},
      {"no record, no node file", std::string(65, 'x'), std::nullopt},
      {"no files", std::nullopt, std::nullopt},
      {"empty files", std::string(), std::string()},
      {"trailing zero records", EncodedSite(),
       test::OddNodeFile().substr(0, 294) + std::string(294 * 3, '\0')},
      {"one byte past node 255", std::string(131, '\0'), std::string(294 * 255 + 1, '\x7f')},
      {"partial last record", std::string(66, ' '), test::RandomBytes(294 * 2 + 100, 5)},
  };
}

// A file the fixture lacks is skipped, not removed, so the directory has to be empty beforehand
// for the result to match the fixture.
void Install(const Fixture& f) {
  if (f.site) WriteFile("DA.CFG", *f.site);
  if (f.node) WriteFile("Node.cfg", *f.node);
}

// An empty directory at `path`, whatever was there.
void FreshDirectory(const std::filesystem::path& path) {
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

// The export of the fixture's files, installed in a fresh directory `from`.
std::string ExportOf(const std::filesystem::path& from, const Fixture& f) {
  FreshDirectory(from);
  std::string json;
  // The data files are opened by bare name, so both the set-up and the export have to run with
  // this directory as the current one; the text is carried out through json.
  InDirectory(from, [&] {
    Install(f);
    Output o;
    RecordFiles files;
    EXPECT_EQ(Export(files, o), kStatusOk);
    json = o.out;
  });
  return json;
}

TEST_F(ToolCommandsTest, ImportingAnExportIntoTheSameFilesChangesNoByte) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    test::EmptyCurrentDirectory();
    Install(f);
    const std::string json = ExportHere();
    // The counter runs on through the whole loop, so each fixture is measured against its value
    // just before the import.
    const int writes = fs.writes;
    Output o;
    EXPECT_EQ(Import(files, json, o), kStatusOk) << o.err;
    EXPECT_EQ(fs.writes, writes) << "nothing written";
    // The comparison covers absence as well: where the fixture has no file, the import must not
    // have made one.
    EXPECT_TRUE(test::SameBytes(ReadFile("DA.CFG"), f.site));
    EXPECT_TRUE(test::SameBytes(ReadFile("Node.cfg"), f.node));
  }
}

TEST_F(ToolCommandsTest, ImportingIntoEmptyFilesReproducesEveryExportedRecord) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const std::filesystem::path to = std::filesystem::path(dir.path()) / "to";
    const std::string json = ExportOf(std::filesystem::path(dir.path()) / "from", f);
    FreshDirectory(to);
    InDirectory(to, [&] {
      Output o;
      EXPECT_EQ(Import(files, json, o), kStatusOk) << o.err;
      // A merge takes the records; what the files are beyond them is a
      // replace's (below).
      EXPECT_TRUE(test::SameBytes(WithoutFiles(ExportHere()), WithoutFiles(json)));
      // Record by record: the site record as the program reads it (zero
      // bytes past a short file), each node that is not wholly zero.
      const auto site = ReadFile("DA.CFG");
      // Doubling states the rule for what counts as a site record without fractions: 66 * 2 = 132
      // is more than 131, 65 * 2 = 130 is not. A 100-byte file therefore holds a record, and its
      // last 31 bytes read as zero.
      if (f.site && f.site->size() * 2 > 131) {
        std::string expected = *f.site;
        expected.resize(131, '\0');
        ASSERT_TRUE(site.has_value());
        EXPECT_TRUE(test::SameBytes(site->substr(0, 131), expected));
      } else {
        EXPECT_EQ(site, std::nullopt) << "no record, no file";
      }
      const std::string node = ReadFile("Node.cfg").value_or("");
      std::string original = f.node.value_or("");
      // The walk covers each record that begins inside the original, a partial last one included,
      // and stops after node 255. For a 593-byte file it visits three, the third made of five
      // bytes and 289 zeros.
      for (std::size_t n = 0; n < 255 && n * 294 < original.size(); ++n) {
        std::string record = original.substr(n * 294, 294);
        record.resize(294, '\0');
        // An import need not write a wholly zero record, so Node.cfg may end before it and there
        // is nothing to compare.
        if (record == std::string(294, '\0')) continue;
        // The size is checked first because substr throws when its start lies past the end of the
        // string.
        ASSERT_GE(node.size(), (n + 1) * 294);
        EXPECT_TRUE(test::SameBytes(node.substr(n * 294, 294), record)) << "node " << n + 1;
      }
    });
  }
}

TEST_F(ToolCommandsTest, ExportWritesValuesAsStringsAndEverythingElseExactly) {
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  const std::string json = ExportHere();
  // Strings where storing the value by the screen's rules gives the bytes.
  EXPECT_NE(json.find("\"drop_file\": \"C:\\\\BBS\\\\DOOR.SYS\""), std::string::npos) << json;
  // An empty string stands for a value that was stored with length 0. A field that was never set
  // is written as null instead, so the two stay apart.
  EXPECT_NE(json.find("\"ymodem_send\": \"\""), std::string::npos);
  // Controls escaped, code page 437 decoded; objects for the rest.
  EXPECT_NE(json.find("\"sysop_first_name\": \"M\\u001b[2J\\u007f\""), std::string::npos);
  // Storing "yes" through the screen's rules would give capitals, so a plain string could not
  // bring these bytes back and the object form is needed.
  EXPECT_NE(json.find("\"upload_toggle\": {\"text\": \"yes\", \"length\": 3}"), std::string::npos);
  EXPECT_NE(json.find("\"drop_file\": {\"text\": \"door.sys"), std::string::npos);
  // No stored value has a length of -1, so this field too is written as text and length, with its
  // 40 blanks spelled out.
  EXPECT_NE(
      json.find("\"xmodem_send\": {\"text\": \"" + std::string(40, ' ') + "\", \"length\": -1}"),
      std::string::npos);
  // Three characters above ASCII, each two bytes long in UTF-8: e with an acute accent, sharp s
  // and the no-break space.
  EXPECT_NE(json.find("\"zmodem_send\": \"\xC3\xA9\xC3\x9F\xC2\xA0\""), std::string::npos);
  EXPECT_EQ(json.find("\"node\": 2,"), std::string::npos) << "a wholly zero record is left out";
  // The node file is 982 bytes, which is three whole records and 100 bytes of a fourth. Those 100
  // bytes are enough for node 4 to be listed.
  EXPECT_NE(json.find("\"node\": 4,"), std::string::npos) << "the partial record is there";
}

TEST_F(ToolCommandsTest, ExportOfNoRecordsIsNullAndAnEmptyList) {
  // The whole text is compared, which fixes the order of the keys, the two-space indent and the
  // final line end. Both file shapes are null because neither file exists.
  EXPECT_EQ(ExportHere(),
            "{\n  \"site\": null,\n  \"nodes\": [],\n  \"site_file\": null,\n  \"node_file\": "
            "null\n}\n");
  EXPECT_FALSE(std::filesystem::exists("DA.CFG")) << "reading creates nothing";
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
}

TEST_F(ToolCommandsTest, AMalformedImportIsRefusedWithNothingWritten) {
  struct Case {
    std::string json;
    std::string message;
  };
  // One character more than a 40-character field holds, for the cases where a text is too long.
  const std::string long_text(41, 'a');
  // Each message names the file, the line and the column, as a compiler
  // does, then the node (or the site) and the field, and says what is
  // allowed.
  const Case cases[] = {
      {"{\"site\": {\"bbs_name\": \"x\"},\n  ",
       "2:3: unexpected end of the document inside an object"},
      {"{\"site\": {\"bbs_name\": \"x\xff\"}}", "1:25: invalid UTF-8 in a string"},
      {"[]", "1:1: a document, an object of \"site\" and \"nodes\", is needed"},
      {"{\"sites\": null}",
       "1:2: sites: unknown key (the document holds \"site\", \"nodes\", \"site_file\" and "
       "\"node_file\", and may name its \"$schema\")"},
      {"{\"$schema\": 7}",
       "1:13: $schema: a string, the address of the document's schema, is needed"},
      {"{\"site\": 3}",
       "1:10: site: a site object (or null when DA.CFG holds no "
       "record) is needed"},
      {"{\"nodes\": {}}", "1:11: nodes: a list of node objects is needed"},
      {"{\"nodes\": [7]}", "1:12: a node object is needed"},
      {"{\"nodes\": [{\"node\": 1, \"dropfile\": \"x\"}]}", "1:24: node 1: dropfile: unknown key"},
      {"{\"nodes\": [{\"node\": 0}]}", "1:21: node 0: a node is 1 to 255"},
      {"{\"nodes\": [\n  {\"node\": 256}]}", "2:12: node 256: a node is 1 to 255"},
      {"{\"nodes\": [{\"node\": 99999999999999999999}]}",
       "1:21: nodes entry 1: node: a node number 1 to 255 is needed"},
      {"{\"nodes\": [{\"node\": 2.0}]}",
       "1:21: nodes entry 1: node: a node number 1 to 255 is needed"},
      {"{\"nodes\": [{\"node\": 1e999}]}",
       "1:21: a number out of range: nodes entry 1: node: a node number 1 to 255 "
       "is needed"},
      {"{\"nodes\": [{\"node\": 1}, {\"drop_file\": \"x\"}]}",
       "1:25: nodes entry 2: \"node\" is missing: a node number 1 to 255 is needed"},
      {"{\"nodes\": [{\"node\": 2},\n {\"node\": 2}]}",
       "2:11: node 2: listed twice (first at line 1, column 21)"},
      {"{\"site\": {\"bbs_name\": \"a\", \"bbs_name\": \"b\"}}",
       "1:28: site: bbs_name: key given twice"},
      {"{\"nodes\": [{\"node\": 7, \"zmodem_send\": \"a\", \"zmodem_send\": \"b\"}]}",
       "1:44: node 7: zmodem_send: key given twice"},
      {"{\"site\": {\"bbs_name\": \"\xE2\x98\x83\"}}",
       "1:23: site: bbs_name: U+2603 is not in code page 437"},
      {"{\"site\": {\"upload_toggle\": \"maybe\"}}",
       "1:28: site: upload_toggle: the upload toggle is YES or NO"},
      {"{\"nodes\": [{\"node\": 9, \"drop_file\": \"" + long_text + "\"}]}",
       "1:37: node 9: drop_file: longer than the field's 40 characters"},
      {"{\"site\": {\"bbs_name\": {\"text\": \"" + long_text + "\", \"length\": 1}}}",
       "1:32: site: bbs_name: text: longer than the field's 40 bytes"},
      {"{\"nodes\": [{\"node\": 1, \"xmodem_send\": {\"text\": \"\", \"length\": 32768}}]}",
       "1:62: node 1: xmodem_send: length: a whole number -32768 to 32767 is "
       "needed"},
      {"{\"nodes\": [{\"node\": 1, \"xmodem_send\": {\"text\": \"\"}}]}",
       "1:39: node 1: xmodem_send: \"length\" is missing"},
      {"{\"nodes\": [{\"node\": 1, \"xmodem_send\": {\"text\": \"\", \"length\": 1, \"x\": 1}}]}",
       "1:65: node 1: xmodem_send: x: unknown key (the object holds \"text\" and "
       "\"length\")"},
      {"{\"nodes\": [{\"node\": 1, \"xmodem_send\": 5}]}",
       "1:39: node 1: xmodem_send: a string, null (never set) or an object of "
       "\"text\" and \"length\" is needed"},
      {"{\"nodes\": [{\"node\": 1, \"xmodem_send\": {\"text\": null, \"length\": 0}}]}",
       "1:48: node 1: xmodem_send: text: a string is needed"},
      // Nothing may follow the document: a NUL byte, which the JSON parser
      // would take for the end, or anything else.
      {std::string("{\"site\": null}\n\0{\"site\": {}}", 28),
       "2:1: a NUL byte after "
       "the document"},
      {"{\"site\": null} x", "1:16: text after the end of the document"},
      {"", "1:1: the document is empty"},
      {"\"\n", "1:1: a string is not closed on its line"},
      {std::string(kMaxDocumentBytes + 1, ' '),
       " the document is larger than 2097152 bytes, which no export reaches"},
  };
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  for (const Case& c : cases) {
    // Both modes must give the same refusal, since a document is read and judged before the mode
    // matters.
    for (const ImportMode mode : {ImportMode::kMerge, ImportMode::kReplace}) {
      Output o;
      EXPECT_EQ(Import(files, c.json, o, mode, "door.json"), kStatusRefused)
          << c.json.substr(0, 80);
      // The message has to stand at the very start, right after the tool's and the document's
      // names, though more may follow it. The oversized document has no position, which is why its
      // expected text begins with a blank where the others have line and column.
      EXPECT_EQ(o.err.find("dacfg-tool: door.json:" + c.message), 0u) << o.err.substr(0, 200);
      EXPECT_NE(o.err.find("; nothing written\n"), std::string::npos) << o.err.substr(0, 200);
    }
  }
  // Good parts before a bad one are not written either.
  Output o;
  // The site and node 1 are valid here and node 300 comes last. An import that wrote as it read
  // would have changed both files before reaching it.
  EXPECT_EQ(Import(files,
                   "{\"site\": {\"bbs_name\": \"New\"}, \"nodes\": [{\"node\": 1, \"drop_file\": "
                   "\"A\"}, {\"node\": 300}]}",
                   o),
            kStatusRefused);
  // The count starts at zero with the test, so this covers each refused import above as well as
  // the last one.
  EXPECT_EQ(fs.writes, 0);
  EXPECT_EQ(ReadFile("DA.CFG"), test::OddSiteFile());
  EXPECT_EQ(ReadFile("Node.cfg"), test::OddNodeFile());
}

TEST_F(ToolCommandsTest, ImportStoresStringsByTheRulesAndObjectsExactly) {
  WriteFile("DA.CFG", test::OddSiteFile());
  const std::string json =
      "{\"site\": {\"upload_toggle\": \"no\", \"bbs_name\": \"\xE2\x95\x94 \xC3\xA9\"},"
      " \"nodes\": [{\"node\": 3, \"drop_file\": \"c:\\\\door.sys\","
      " \"zmodem_receive\": {\"text\": \"rz\\u0000\", \"length\": -2}}]}";
  EXPECT_EQ(Import(files, json, output), kStatusOk) << output.err;
  const std::string site = *ReadFile("DA.CFG");
  std::string expected = test::OddSiteFile();
  // The five bytes of UTF-8 for the two signs become one byte each in code page 437, so with the
  // blank the name has length 3. The toggle's field begins at 126, after three fields of 42, and
  // "no" is stored as "NO".
  expected.replace(0, 42, test::CountedBytes(3, "\xC9 \x82", 40));
  expected.replace(126, 5, test::CountedBytes(2, "NO", 3));
  EXPECT_EQ(site, expected) << "the other fields and the tail as they were";
  // Node 3 starts at 2 * 294 = 588, so nodes 1 and 2 appear as 588 zero bytes. Its drop file comes
  // first and the receive command last, with five untouched fields between them.
  std::string node(588, '\0');
  node += test::Field40(11, "C:\\DOOR.SYS");
  for (int i = 0; i < 5; ++i) node += test::NeverWrittenField();
  // A length of -2 is kept in 16 bits as 0xFFFE. The text has a NUL as its third byte, so it is
  // built with an explicit length.
  node += test::Field40(0xFFFE, std::string("rz\0", 3));
  EXPECT_EQ(ReadFile("Node.cfg"), node) << "node 3 of a missing file, the others never written";
}

TEST_F(ToolCommandsTest, CheckNamesEachFaultAndWarnsOfOddities) {
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  EXPECT_EQ(Check(files, output), kStatusRefused);
  // Offsets count from the start of the file. The first name's field is at 42 and its text at 44,
  // so the ESC after "M" is at 45 and the DEL after "[2J" at 49. Node 3 starts at 588: a fault in
  // a length word is given at the word, as 630 = 588 + 42, and one in the text at its byte, as 758
  // = 588 + 168 + 2.
  const std::string expected =
      "DA.CFG: offset 0: warning: file length 151 is not a multiple of the 131-byte record\n"
      "DA.CFG: bbs_name: offset 0: warning: length word 45 is beyond the field's width (the whole "
      "field is used)\n"
      "DA.CFG: sysop_first_name: offset 45: warning: control byte 27 (ESC) in the text: the "
      "screen shows its glyph, the door gets the byte\n"
      "DA.CFG: sysop_first_name: offset 49: warning: control byte 127 (DEL) in the text: the "
      "screen shows its glyph, the door gets the byte\n"
      "DA.CFG: sysop_last_name: offset 89: warning: bytes past the length are not blanks (the "
      "screen shows them, the length leaves them out)\n"
      "DA.CFG: upload_toggle: offset 126: warning: upload toggle is YES or NO not in capitals "
      "(Enter on it stores capitals)\n"
      "Node.cfg: offset 0: warning: file length 982 is not a multiple of the 294-byte record\n"
      "Node.cfg: node 3: drop_file: offset 590: warning: lower-case letters in the drop file (the "
      "screen stores capitals)\n"
      "Node.cfg: node 3: xmodem_send: offset 630: error: length word -1 is negative: dacfg ends "
      "with \"Illegal function call\" when the field is opened for editing\n"
      "Node.cfg: node 3: ymodem_send: offset 672: warning: length word 41 is beyond the field's "
      "width (the whole field is used)\n"
      "Node.cfg: node 3: xmodem_receive: offset 758: warning: NUL byte in the text\n"
      "Node.cfg: node 3: zmodem_receive: offset 840: error: length word -32768 is negative: dacfg "
      "ends with \"Illegal function call\" when the field is opened for editing\n";
  // Comparing all of the output also fixes the order, the site file first and rising offsets
  // within each file, and shows that the wholly zero node 2 brings no finding.
  EXPECT_EQ(output.out, expected);
}

TEST_F(ToolCommandsTest, CheckPassesGoodFilesAndFailsOnAFileTooLargeToCount) {
  // A record of 131 bytes without an oddity: lengths that match the texts and a toggle in
  // capitals. The check must then print nothing at all.
  WriteFile("DA.CFG", test::CountedBytes(3, "BBS", 40) + test::CountedBytes(0, "", 40) +
                          test::CountedBytes(0, "", 40) + test::CountedBytes(3, "YES", 3));
  EXPECT_EQ(Check(files, output), kStatusOk);
  EXPECT_EQ(output.out, "");
  // 4292543 is 32767 * 131 + 66. Since 66 bytes already count as a record, the file would hold
  // 32768 of them, one more than a signed 16-bit number can express. One byte less would still
  // give 32767.
  std::filesystem::resize_file("DA.CFG", 4292543);
  Output o;
  EXPECT_EQ(Check(files, o), kStatusRefused);
  EXPECT_EQ(o.out,
            "DA.CFG: offset 0: error: file length 4292543 is too large to count its records: "
            "dacfg ends with \"Overflow\" at start-up\n");
}

TEST_F(ToolCommandsTest, ShowCountsAOneByteFileInTheSingular) {
  // The two files count records differently: one byte is far below the 66 a site record needs, but
  // it is enough for Node.cfg to have a first, partial record.
  WriteFile("DA.CFG", "x");
  WriteFile("Node.cfg", "x");
  EXPECT_EQ(Show(files, output), kStatusOk);
  EXPECT_NE(output.out.find("DA.CFG (1 byte): no site record\n"), std::string::npos) << output.out;
  EXPECT_NE(output.out.find("Node.cfg (1 byte): 1 node record\n"), std::string::npos) << output.out;
}

TEST_F(ToolCommandsTest, ShowListsEveryFieldAndFlagsOddValues) {
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  EXPECT_EQ(Show(files, output), kStatusOk);
  const std::string& out = output.out;
  // 151 bytes are one record and 20 bytes beyond it; the file still has its site record shown.
  EXPECT_NE(out.find("DA.CFG (151 bytes): site record\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  sysop_first_name  \"M\xE2\x86\x90[2J\xE2\x8C\x82\"  length 6\n"),
            std::string::npos)
      << "controls shown as their glyphs, never sent";
  EXPECT_NE(out.find("  sysop_last_name   \"Osg\"  length 3\n"
                     "      ! bytes past the length are not blanks: \"un, Esq."),
            std::string::npos);
  // An export leaves out a wholly zero node, whereas this listing names it, so that the numbering
  // has no gap for the reader.
  EXPECT_NE(out.find("node 2: never written (all zero bytes)\n"), std::string::npos);
  EXPECT_NE(out.find("  drop_file         \"door.sys\"  length 8\n"
                     "      ! lower-case letters"),
            std::string::npos);
  EXPECT_NE(out.find("length -1\n      ! length word -1 is negative"), std::string::npos);
  // The sample data holds a raw ESC. No such byte may reach the output, or a terminal could act on
  // it instead of showing it.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(ToolCommandsTest, SetRefusesWhatTheScreenWouldNotStoreAndCreatesNothing) {
  struct Case {
    // Each command is wrapped in a function so that the loop can run it with an Output of its own
    // and read that command's message alone.
    std::function<int(Output&)> run;
    const char* message;
  };
  const Case cases[] = {
      {[&](Output& o) { return SetSite(files, SiteField::kBbsName, std::string(41, 'b'), o); },
       "site bbs_name: longer than the field's 40 characters"},
      {[&](Output& o) { return SetSite(files, SiteField::kUploadToggle, "Y", o); },
       "upload toggle is YES or NO"},
      {[&](Output& o) { return SetSite(files, SiteField::kUploadToggle, "", o); },
       "upload toggle is YES or NO"},
      {[&](Output& o) { return SetNode(files, 7, NodeField::kDropFile, "\xE2\x82\xAC", o); },
       "node 7 drop_file: U+20AC is not in code page 437"},
      {[&](Output& o) { return SetNode(files, 7, NodeField::kXmodemSend, "\xC3", o); },
       "bytes that are not UTF-8"},
      {[&](Output& o) {
         return SetNode(files, 7, NodeField::kXmodemSend, std::string(41, 'x'), o);
       },
       "longer than the field's 40"},
      {[&](Output& o) {
         // With 39 letters before {n}, nodes 1 to 9 come to exactly 40 characters and node 10 to
         // 41. The first nine would fit, yet the command must refuse as a whole.
         return CopyNode(files, 1, {1, 40}, {{NodeField::kDropFile, std::string(39, 'D') + "{n}"}},
                         o);
       },
       "node 10 drop_file: longer"},
  };
  for (const Case& c : cases) {
    Output o;
    EXPECT_EQ(c.run(o), kStatusRefused);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // All the cases share one directory that began empty, so this holds only if none of them created
  // a data file, not even an empty one.
  EXPECT_TRUE(fs.ListCurrentDirectory().empty());
}

TEST_F(ToolCommandsTest, SetSiteChangesOneFieldAndLeavesTheRest) {
  WriteFile("DA.CFG", test::OddSiteFile());
  // The value is taken in any mix of cases and stored in capitals, with the length word written
  // along with it. The five bytes from 126 are the whole field, so the 20 bytes after the record
  // must survive.
  EXPECT_EQ(SetSite(files, SiteField::kUploadToggle, "yEs", output), kStatusOk);
  std::string expected = test::OddSiteFile();
  expected.replace(126, 5, test::CountedBytes(3, "YES", 3));
  EXPECT_EQ(ReadFile("DA.CFG"), expected);

  // A file that holds no record gets what the save writes with nothing
  // loaded, and the one value.
  WriteFile("DA.CFG", "short");
  EXPECT_EQ(SetSite(files, SiteField::kSysopLastName, "Osgun", output), kStatusOk);
  // The five bytes of "short" are gone: the file is now one full record of 42 + 42 + 42 + 5 = 131
  // bytes, with empty values in place of the ones not given.
  EXPECT_EQ(ReadFile("DA.CFG"), test::CountedBytes(0, "", 40) + test::CountedBytes(0, "", 40) +
                                    test::CountedBytes(5, "Osgun", 40) +
                                    test::CountedBytes(0, "", 3));
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
}

TEST_F(ToolCommandsTest, ParseNodeRange) {
  EXPECT_EQ(ParseNodeRange("7")->first, 7);
  EXPECT_EQ(ParseNodeRange("7")->last, 7);
  EXPECT_EQ(ParseNodeRange("2-32")->first, 2);
  EXPECT_EQ(ParseNodeRange("2-32")->last, 32);
  // Besides the limits 0 and 256 and a reversed range, these are forms a lenient number reader
  // would let through: an open end, a sign, a trailing blank, a third number.
  for (const char* bad : {"", "0", "256", "5-4", "1-", "-3", "a", "1-2-3", "1 ", "+1"}) {
    EXPECT_FALSE(ParseNodeRange(bad).has_value()) << bad;
  }
}

// Each copy gets the record's bytes exactly, but keeps its own drop file,
// so that no two nodes share one, unless a pattern gives one.
TEST_F(ToolCommandsTest, CopyNodeCopiesTheBytesButEachNodeKeepsItsDropFile) {
  WriteFile("Node.cfg", test::OddNodeFile());
  // The range reaches from the partial node 4 across the end of the file, so the copy has to
  // complete one record and append two.
  EXPECT_EQ(CopyNode(files, 3, {4, 6}, {}, output), kStatusOk);
  const std::string node3 = test::OddNodeFile().substr(588, 294);
  // Node 4 begins at 3 * 294 = 882 and only its first 100 bytes are in the file, but the 42 bytes
  // of its drop file are among them.
  const std::string node4_drop_file = test::OddNodeFile().substr(882, 42);
  std::string node = *ReadFile("Node.cfg");
  ASSERT_EQ(node.size(), 294u * 6);
  EXPECT_EQ(node.substr(3 * 294, 294), node4_drop_file + node3.substr(42))
      << "damaged fields copied exactly, node 4's drop file its own";
  EXPECT_EQ(node.substr(4 * 294, 294), std::string(42, '\0') + node3.substr(42))
      << "node 5 had none and has none";
  EXPECT_EQ(node.substr(5 * 294, 294), node.substr(4 * 294, 294));
  EXPECT_EQ(output.err, "") << "no two nodes share a drop file";

  // Each target puts its own number in both places of the pattern, and the drop file is stored in
  // capitals: for node 2 that is C:\BBS\NODE2\DOOR2.SYS, 22 characters.
  EXPECT_EQ(
      CopyNode(files, 1, {2, 3}, {{NodeField::kDropFile, "c:\\bbs\\node{n}\\door{n}.sys"}}, output),
      kStatusOk);
  node = *ReadFile("Node.cfg");
  // Taken after the copies that do write, so that the commands below can be shown to write
  // nothing.
  const int writes_before = fs.writes;
  // The 252 bytes after the drop file of node 1, which both copies must carry unchanged.
  const std::string rest = test::OddNodeFile().substr(42, 252);
  EXPECT_EQ(node.substr(294, 294), test::Field40(22, "C:\\BBS\\NODE2\\DOOR2.SYS") + rest);
  EXPECT_EQ(node.substr(588, 294), test::Field40(22, "C:\\BBS\\NODE3\\DOOR3.SYS") + rest);

  // A never-written node copied past the end, or listed bare in a document,
  // reads as zero bytes already: the file does not grow.
  EXPECT_EQ(CopyNode(files, 200, {7, 9}, {}, output), kStatusOk);
  EXPECT_EQ(Import(files, R"({"nodes": [{"node": 30}, {"node": 2}]})", output), kStatusOk);
  EXPECT_EQ(ReadFile("Node.cfg"), node);
  EXPECT_EQ(fs.writes, writes_before);
}

TEST_F(ToolCommandsTest, WritesAreRefusedWhileTheProgramHoldsItsFiles) {
  WriteFile("DA.CFG", test::OddSiteFile());
  // A second RecordFiles plays the running program. It asks for shared locks before it opens the
  // file, and the lock outlasts CloseAllFiles: the set below is refused although no file is open
  // any more.
  RecordFiles running;  // as dacfg holds them, after start-up
  running.HoldSharedLocks();
  running.OpenRecordFile(1, "DA.CFG", 131);
  running.CloseAllFiles();
  files.SetLockPatience(10000, 0);  // a shared lock is not waited for here
  // The value belongs in Node.cfg, yet the lock on DA.CFG is enough to refuse it, so a write to
  // either file respects a program that holds the other.
  EXPECT_EQ(SetNode(files, 1, NodeField::kDropFile, "X", output), kStatusRefused);
  EXPECT_NE(output.err.find("DA.CFG is in use: another program holds a shared lock on it, as "
                            "a running dacfg does"),
            std::string::npos)
      << output.err;
  EXPECT_NE(output.err.find("; nothing written"), std::string::npos) << output.err;
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
  Output o;
  // The export is made while the lock is held, so the document matches the files and nothing would
  // change. The import is still refused, which shows that the lock is asked for before the
  // differences are looked at.
  EXPECT_EQ(Import(files, ExportHere(), o), kStatusRefused) << "even with nothing to change";
  Output reading;
  EXPECT_EQ(Show(files, reading), kStatusOk) << "reading is allowed";
  EXPECT_EQ(ReadFile("DA.CFG"), test::OddSiteFile());
}

TEST_F(ToolCommandsTest, FileFailuresNameTheFileWithTheProgramsCode) {
  WriteFile("Node.cfg", test::OddNodeFile());
  // The write is made to end early, and the failure has to come out as a full disk, with the name
  // of the file being written.
  fs.short_write = 10;
  try {
    SetNode(files, 2, NodeField::kDropFile, "X", output);
    // Reached only if the command returns normally; without this line a missing exception would
    // let the test pass.
    ADD_FAILURE() << "no failure";
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.file, "Node.cfg");
    EXPECT_EQ(f.code, ErrorCode::kDiskFull);
    // Seen through the base class the failure must carry the same code, since a caller may catch
    // Error without knowing of FileFailure.
    const Error& error = f;  // the error base says the same
    EXPECT_STREQ(error.what(), "Node.cfg: Disk full");
    EXPECT_EQ(error.error_code(), ErrorCode::kDiskFull);
  }
  // The write fault is put back first, so that the failure below comes from the directory alone.
  fs.short_write = -1;
  // A directory in the place of the data file is found but cannot be read as one. The name
  // reported is the one on disk, in small letters, not the DA.CFG that was looked for.
  std::filesystem::create_directory("da.cfg");  // found by its case-blind name
  try {
    Show(files, output);
    ADD_FAILURE() << "no failure";
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.file, "da.cfg") << "named as it is in the directory";
    EXPECT_EQ(f.code, ErrorCode::kPathFileAccessError);
  }
}

}  // namespace
}  // namespace dacfg::tool

namespace dacfg::tool {
namespace {

// A field never set (a length of 0 and NUL bytes, as every field of a node
// record past the end of the file reads) is null in the export, is written
// so by an import, and shows as not set.
TEST_F(ToolCommandsTest, NeverSetFieldsAreNull) {
  // One drop file and six fields of zeros, 7 * 42 = 294 bytes, make a full record, so the nulls
  // below come from the fields' bytes and not from a short file.
  std::string node1 = test::Field40(2, "DZ") + test::NeverWrittenField();
  for (int i = 0; i < 5; ++i) node1 += test::NeverWrittenField();
  WriteFile("Node.cfg", node1);
  WriteFile("DA.CFG", test::CountedBytes(3, "BBS", 40) + std::string(89, '\0'));
  const std::string json = ExportHere();
  EXPECT_NE(json.find("\"drop_file\": \"DZ\",\n      \"xmodem_send\": null,"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"sysop_first_name\": null"), std::string::npos) << json;
  // A field of zero bytes written in the object form would show as a row of escaped NULs; none may
  // appear.
  EXPECT_EQ(json.find("\\u0000"), std::string::npos) << json;
  Output shown;
  EXPECT_EQ(Show(files, shown), kStatusOk);
  EXPECT_NE(shown.out.find("  xmodem_send       not set\n  ymodem_send"), std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find('!'), std::string::npos) << "no flag: " << shown.out;

  // null sets a field back to never set; a string or an object is as before.
  EXPECT_EQ(Import(files,
                   R"({"site": {"bbs_name": null}, "nodes": [{"node": 1, "drop_file": null,
                       "xmodem_send": ""}]})",
                   output),
            kStatusOk)
      << output.err;
  // The two fields differ although both have length 0: null puts back 42 zero bytes, while the
  // empty string leaves blanks after its length word.
  std::string expected_node = test::NeverWrittenField() + test::Field40(0, "");
  for (int i = 0; i < 5; ++i) expected_node += test::NeverWrittenField();
  EXPECT_EQ(ReadFile("Node.cfg"), expected_node);
  // Its name was the only thing set in the site record. Clearing it leaves zeros throughout, but
  // the file keeps its 131 bytes and is not removed.
  EXPECT_EQ(ReadFile("DA.CFG"), std::string(131, '\0'));
}

struct ReplaceCase {
  const char* name;
  std::optional<std::string> site;
  std::optional<std::string> node;
};

// import --replace of an export gives back both files byte for byte, in
// every shape (a partial last record, trailing zero records, bytes past
// node 255, a site file shorter than a record or with a tail, a missing
// file), into an empty directory and over files of every other shape.
TEST_F(ToolCommandsTest, ImportReplaceOfAnExportGivesBackTheFilesExactly) {
  const std::filesystem::path from = std::filesystem::path(dir.path()) / "from";
  const std::filesystem::path to = std::filesystem::path(dir.path()) / "to";
  // Ten shapes over ten shapes make 100 pairs. The target without files is the empty directory, so
  // that case needs no loop of its own.
  std::vector<Fixture> targets = Fixtures();
  for (const Fixture& source : Fixtures()) {
    const std::string json = ExportOf(from, source);
    for (const Fixture& target : targets) {
      SCOPED_TRACE(std::string(source.name) + " over " + target.name);
      FreshDirectory(to);
      InDirectory(to, [&] {
        Install(target);
        Output o;
        EXPECT_EQ(Import(files, json, o, ImportMode::kReplace), kStatusOk) << o.err;
        // Where the source had no file, the replace has to remove the one the target left; for a
        // source with an empty file it has to leave one of zero bytes.
        EXPECT_TRUE(test::SameBytes(ReadFile("DA.CFG"), source.site));
        EXPECT_TRUE(test::SameBytes(ReadFile("Node.cfg"), source.node));
        // Exporting the result must give the same text again, the lengths and tails of both files
        // included.
        EXPECT_TRUE(test::SameBytes(ExportHere(), json));
      });
    }
  }
  // A merge leaves what the document does not give; a replace needs both
  // keys, so that a document cut short does not empty the files.
  test::EmptyCurrentDirectory();
  WriteFile("Node.cfg", test::OddNodeFile());
  // Each of these lacks "site", "nodes" or both. An explicit null or an empty list is a statement
  // about the files, a missing key is not.
  for (const char* partial : {R"({"site": null})", R"({"nodes": []})", "{}"}) {
    Output o;
    EXPECT_EQ(Import(files, partial, o, ImportMode::kReplace), kStatusRefused) << partial;
    EXPECT_NE(o.err.find("import --replace needs \"site\""), std::string::npos) << o.err;
  }
  // The document that would empty both files in a replace changes nothing in a merge, where null
  // and an empty list mean that nothing is given.
  EXPECT_EQ(Import(files, R"({"site": null, "nodes": []})", output), kStatusOk);
  EXPECT_EQ(ReadFile("Node.cfg"), test::OddNodeFile());
  EXPECT_EQ(Import(files, R"({"site": null, "nodes": [{"node": 2, "xmodem_send": "sx"}]})", output,
                   ImportMode::kReplace),
            kStatusOk);
  // The earlier contents of nodes 1 to 4 are gone. Node 1 is 294 zero bytes to keep node 2 in its
  // place, node 2 has its one given field at 42, and the file ends at 588.
  std::string expected(294, '\0');
  expected += test::NeverWrittenField() + test::Field40(2, "sx");
  expected.resize(588, '\0');
  EXPECT_EQ(ReadFile("Node.cfg"), expected) << "node 1 never written, node 2 only as given";
}

TEST(ExpandPattern, NodeNumbersAndBraces) {
  struct Case {
    const char* pattern;
    std::optional<std::string> expanded;  // for node 7
  };
  // A doubled brace stands for one brace and is taken from the left: "{{{n}}}" is an opening
  // brace, the number and a closing brace, while "{{n}}" is the plain text "{n}" with no number in
  // it. A single brace that does not belong to {n} makes the pattern invalid, and a capital N is
  // not the placeholder.
  const Case cases[] = {
      {"C:\\BBS\\NODE{n}\\DOOR.SYS", "C:\\BBS\\NODE7\\DOOR.SYS"},
      {"{n}{n}", "77"},
      {"sz -p {{{n}}}", "sz -p {7}"},
      {"{{n}}", "{n}"},
      {"", ""},
      {"{", std::nullopt},
      {"a}b", std::nullopt},
      {"{x}", std::nullopt},
      {"{N}", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandPattern(c.pattern, 7), c.expanded) << c.pattern;
    const std::string problem = PatternProblem(c.pattern);
    // The two functions must agree: a problem is reported exactly when the expansion fails,
    // whatever the wording.
    EXPECT_EQ(problem.empty(), c.expanded.has_value()) << problem;
  }
  // Characters are counted from 1, so the brace after "a" is the second.
  EXPECT_TRUE(PatternProblem("a}b").starts_with("a brace at character 2 of the pattern"))
      << PatternProblem("a}b");
}

TEST_F(ToolCommandsTest, CopyNodeSetsAnyFieldFromAPattern) {
  WriteFile("Node.cfg", test::OddNodeFile());
  // The patterns need not follow the order of the fields in the record, and "%1" has no meaning to
  // the expansion and stays as it is.
  EXPECT_EQ(CopyNode(files, 1, {2, 3},
                     {{NodeField::kZmodemSend, "dsz port {n} sz %1"},
                      {NodeField::kDropFile, "c:\\node{n}\\door.sys"},
                      {NodeField::kXmodemReceive, "rx {{{n}}}"}},
                     output),
            kStatusOk)
      << output.err;
  const std::string node = *ReadFile("Node.cfg");
  const std::string source = test::OddNodeFile().substr(0, 294);
  for (int n = 2; n <= 3; ++n) {
    std::string expected = source;
    const std::string number = std::to_string(n);
    // The fields are placed by their index times 42: the drop file at 0, zmodem_send at 3 * 42 =
    // 126, xmodem_receive at 4 * 42 = 168. Only the drop file turns to capitals. For node 2 it is
    // C:\NODE2\DOOR.SYS, 17 characters.
    expected.replace(0, 42, test::Field40(17, "C:\\NODE" + number + "\\DOOR.SYS"));
    expected.replace(126, 42, test::Field40(16, "dsz port " + number + " sz %1"));
    expected.replace(168, 42, test::Field40(6, "rx {" + number + "}"));
    EXPECT_EQ(node.substr(static_cast<std::size_t>(n - 1) * 294, 294), expected) << n;
  }

  // Nodes would share one drop file; a brace that is no placeholder; each
  // refused with nothing written.
  const int writes = fs.writes;
  struct Refusal {
    NodeRange to;
    std::vector<FieldPattern> patterns;
    const char* message;
  };
  // The second case looks as if it held a placeholder, but its doubled braces expand to the same
  // text "{n}" for both nodes. In the last one 39 letters and "9" fill the field exactly, and "10"
  // makes 41 characters.
  const Refusal refusals[] = {
      {{2, 3}, {{NodeField::kDropFile, "C:\\DOOR.SYS"}}, "nodes 2-3 would share one drop file"},
      {{2, 3}, {{NodeField::kDropFile, "{{n}}"}}, "would share one drop file"},
      {{2, 3}, {{NodeField::kYmodemSend, "sb {x}"}}, "ymodem_send: a brace at character 4"},
      {{9, 10},
       {{NodeField::kYmodemSend, std::string(39, 'y') + "{n}"}},
       "node 10 ymodem_send: longer than the field's 40 characters"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    Output o;
    EXPECT_EQ(CopyNode(files, 1, r.to, r.patterns, o), kStatusRefused);
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
  }
  // Compared once after the loop, so a write by any of the refused copies would be seen.
  EXPECT_EQ(fs.writes, writes);
  // One node may have a drop file of its own without {n}, and several may
  // have none.
  EXPECT_EQ(CopyNode(files, 1, {9, 9}, {{NodeField::kDropFile, "C:\\DOOR.SYS"}}, output),
            kStatusOk);
  // Three nodes get the same empty drop file. That is no clash, since an empty name points to no
  // file.
  EXPECT_EQ(CopyNode(files, 1, {10, 12}, {{NodeField::kDropFile, ""}}, output), kStatusOk);
}

// The bound on a document lies above the largest export: 255 nodes whose
// every field is the longest object form, and both tails as long as an
// export carries, of bytes escaped the longest way.
TEST_F(ToolCommandsTest, NoExportReachesTheDocumentBound) {
  std::string worst;
  for (int i = 0; i < 7; ++i) worst += test::Field40(0x8000, std::string(40, '\x01'));
  std::string site;
  for (int i = 0; i < 3; ++i) site += test::Field40(0x8000, std::string(40, '\x01'));
  site += test::CountedBytes(0x8000, std::string(3, '\x01'), 3);
  WriteFile("DA.CFG", site + std::string(kMaxTailBytes, '\x01'));
  std::string nodes;
  for (int n = 0; n < 255; ++n) nodes += worst;
  WriteFile("Node.cfg", nodes + std::string(kMaxTailBytes, '\x01'));
  const std::string json = ExportHere();
  // A check on the test itself: the texts of 255 * 7 fields alone take 255 * 7 * 40 * 6 = 428400
  // characters, so an export much below this figure would mean that the short forms were used and
  // the bound was not tried.
  EXPECT_GT(json.size(), 500000u);
  // A quarter of the bound is kept free, so that a small growth in the format fails here before an
  // export becomes too large to import.
  EXPECT_LT(json.size(), kMaxDocumentBytes * 3 / 4) << "well below the bound";
  EXPECT_EQ(Import(files, json, output), kStatusOk) << output.err;
}

// A tail longer than an export carries refuses the export: it would not
// give the file back.
TEST_F(ToolCommandsTest, AnExportThatCouldNotGiveTheFileBackIsRefused) {
  // One byte more than the longest tail after node 255. The second half of the test takes that
  // byte away and must succeed, which fixes the limit exactly.
  WriteFile("Node.cfg", std::string(294 * 255 + kMaxTailBytes + 1, 'x'));
  // Here the refusal is thrown by Export rather than returned as a status, and it reaches the test
  // through ExportHere.
  EXPECT_THROW(ExportHere(), Refusal);
  WriteFile("Node.cfg", std::string(294 * 255 + kMaxTailBytes, 'x'));
  EXPECT_NO_THROW(ExportHere());
}

// Random files (random lengths, random bytes, runs of zero bytes, missing
// files) come back byte for byte through an export and import --replace,
// into an empty directory and over another pair of random files.
TEST_F(ToolCommandsTest, RandomFilesComeBackByteForByte) {
  // The seed is fixed and the numbers are reduced with % instead of a library distribution, so
  // each run tries the same files and a failing round can be repeated.
  std::mt19937 random(20270103);
  const auto file = [&](std::size_t longest) -> std::optional<std::string> {
    if (random() % 8 == 0) return std::nullopt;
    // Sizes on either side of an edge: 65 and 66 for the shortest site record, 130 to 132 for a
    // whole one, 587 to 589 for two nodes, 74970 and 74971 for the end of node 255. About a third
    // of the files take one of them.
    const std::size_t sizes[] = {0, 1, 65, 66, 130, 131, 132, 294, 587, 588, 589, 74970, 74971};
    std::size_t size = random() % 3 == 0 ? sizes[random() % std::size(sizes)] : random() % longest;
    // The list serves both files, so the sizes meant for Node.cfg are brought down to 3000 when a
    // site file is asked for.
    size = std::min(size, longest);
    std::string bytes(size, '\0');
    // Each run is 1 to 700 bytes long, enough to blank one field or two whole node records. The
    // inner loop also stops at the end of the file, which the last run may overshoot.
    for (std::size_t i = 0; i < size;) {
      // Runs of random bytes and of zero bytes (holes, never-set fields).
      const std::size_t run = 1 + random() % 700;
      const bool zero = random() % 2 == 0;
      for (std::size_t j = i; j < std::min(size, i + run); ++j) {
        bytes[j] = zero ? '\0' : static_cast<char>(random() & 0xFF);
      }
      i += run;
    }
    return bytes;
  };
  const std::filesystem::path from = std::filesystem::path(dir.path()) / "from";
  const std::filesystem::path to = std::filesystem::path(dir.path()) / "to";
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // A node file may reach 75999 bytes, more than the 74970 of 255 records, so that some rounds
    // have a tail of up to 1029 bytes.
    const Fixture source{"random", file(3000), file(76000)};
    const Fixture target{"random", file(3000), file(76000)};
    const std::string json = ExportOf(from, source);
    for (const bool empty : {true, false}) {
      FreshDirectory(to);
      InDirectory(to, [&] {
        if (!empty) Install(target);
        Output o;
        ASSERT_EQ(Import(files, json, o, ImportMode::kReplace), kStatusOk) << o.err;
        EXPECT_TRUE(test::SameBytes(ReadFile("DA.CFG"), source.site)) << empty;
        EXPECT_TRUE(test::SameBytes(ReadFile("Node.cfg"), source.node)) << empty;
      });
    }
  }
}

// Documents whose "site_file" and "node_file" lengths fall anywhere, inside
// the records they list too, with tails of their own: a replace either
// makes the files exactly what the document says or, when a length would
// cut a byte other than zero that a listed record holds, refuses and
// writes nothing.
TEST_F(ToolCommandsTest, RandomDocumentsWithLengthsAreWrittenWholeOrRefused) {
  std::mt19937 random(20270105);
  // A number from 0 to n - 1; n must not be zero, as it is the divisor.
  const auto pick = [&](std::int64_t n) { return static_cast<std::int64_t>(random() % n); };
  // A field of zero bytes, of random bytes, or a short value stored by the
  // screen's rules (its blanks are bytes it holds).
  const auto fill = [&](std::span<std::uint8_t> field) {
    switch (pick(3)) {
      case 0:
        break;
      case 1:
        for (std::uint8_t& b : field) b = static_cast<std::uint8_t>(random());
        break;
      default:
        // Only the low byte of the length is set, to 0 to 3, which fits even the three characters
        // of the toggle. Blanks fill the text from offset 2, and the first characters are then
        // overwritten with the value, so a length of 2 gives "vv" and blanks.
        field[0] = static_cast<std::uint8_t>(pick(4));
        std::fill(field.begin() + 2, field.end(), ' ');
        std::fill_n(field.begin() + 2, field[0], 'v');
    }
  };
  const auto tail_of = [&](std::int64_t size) {
    Text tail(static_cast<std::size_t>(size), 0);
    for (auto& b : tail) b = static_cast<char>(random() & 0xFF);
    return tail;
  };
  const std::filesystem::path to = std::filesystem::path(dir.path()) / "to";
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::optional<SiteRecord> site;
    DocumentFiles shapes;
    if (pick(4) != 0) {
      site.emplace();
      for (int i = 0; i < kSiteFieldCount; ++i) fill(site->Field(static_cast<SiteField>(i)));
      // Half of the lengths are 66 to 130 and end inside the record, the others are 131 or up to
      // 398 more. The tail is given just the size that such a length calls for, so that a refusal
      // can only come from bytes cut off.
      const std::int64_t length = pick(2) == 0 ? 66 + pick(65) : 131 + pick(3) * pick(200);
      shapes.site_file = FileShape{length, tail_of(TailSize(length, kSiteRecordLength))};
    } else if (pick(2) == 0) {
      // Without a site record the length stays below 66, the first that would count as one, and
      // the whole file is tail.
      const std::int64_t length = pick(66);
      shapes.site_file = FileShape{length, tail_of(length)};
    }
    std::vector<NodeConfig> records(1 + static_cast<std::size_t>(pick(4)));
    std::vector<NodeEntry> nodes;
    std::int16_t node = 0;
    // The vector has its full size before the loop, so the addresses put into nodes stay valid.
    // The node numbers rise by 1 to 3 each time, which leaves gaps that must come out as zero
    // records.
    for (NodeConfig& record : records) {
      node = static_cast<std::int16_t>(node + 1 + pick(3));
      for (int i = 0; i < kNodeFieldCount; ++i) fill(record.Field(static_cast<NodeField>(i)));
      nodes.push_back({node, &record});
    }
    // One document in five lists no nodes, while its Node.cfg may still have a length.
    if (pick(5) == 0) nodes.clear();
    // The end of the last listed record, as 12 * 294 = 3528 for node 12, or 0 without nodes. The
    // list below adds 1 to it before using it as a divisor for that reason.
    const std::int64_t last_end = nodes.empty() ? 0 : std::int64_t{node} * kNodeRecordLength;
    // At the end of the last record, inside it, before it, or past the
    // records and into the tail.
    const std::int64_t lengths[] = {last_end, last_end - 1 - pick(kNodeRecordLength),
                                    pick(last_end + 1), last_end + pick(3),
                                    kNodeTailStart + pick(40)};
    // Without nodes the second entry is negative, which is no length, so it is raised to 0.
    const std::int64_t node_length = std::max<std::int64_t>(lengths[pick(5)], 0);
    // A document with nodes must also say how long Node.cfg is, since null beside listed nodes is
    // a contradiction and is tested elsewhere.
    if (!nodes.empty() || pick(3) != 0) {
      shapes.node_file = FileShape{node_length, tail_of(TailSize(node_length, kNodeTailStart))};
    }
    std::string json;
    AppendDocument(json, site ? &*site : nullptr, nodes, &shapes);

    // What the files must hold, and whether a byte given would be lost.
    bool cut = false;
    std::optional<std::string> site_file;
    if (shapes.site_file) {
      const std::int64_t length = shapes.site_file->length;
      std::string bytes = site ? std::string(site->bytes.begin(), site->bytes.end()) : "";
      // Any byte other than zero at or after the length would be lost. Zeros do not count, since a
      // record in a short file reads as zeros there anyway.
      for (std::int64_t at = length; at < static_cast<std::int64_t>(bytes.size()); ++at) {
        cut = cut || bytes[static_cast<std::size_t>(at)] != 0;
      }
      // The record or the zeros come first, then the tail, and the final substr ends a file whose
      // length falls inside the record. For a length of 140 that is 131 bytes and a tail of 9.
      bytes.resize(static_cast<std::size_t>(SiteTailStart(length)), '\0');
      bytes.append(shapes.site_file->tail.begin(), shapes.site_file->tail.end());
      site_file = bytes.substr(0, static_cast<std::size_t>(length));
    }
    std::optional<std::string> node_file;
    if (shapes.node_file) {
      const std::int64_t length = shapes.node_file->length;
      // Starting from zeros for all 255 records means that nodes the document does not list need
      // no step of their own.
      std::string bytes(static_cast<std::size_t>(kNodeTailStart), '\0');
      for (const NodeEntry& entry : nodes) {
        const std::int64_t start = std::int64_t{entry.node - 1} * kNodeRecordLength;
        // A listed node that starts at or past the length is counted as lost whatever bytes it
        // has, as node 2 with a length of 294 would be. One that starts before it is judged byte
        // by byte.
        cut = cut || start >= length;
        for (int i = 0; i < kNodeRecordLength; ++i) {
          bytes[static_cast<std::size_t>(start + i)] = static_cast<char>(entry.record->bytes[i]);
          cut = cut || (start + i >= length && entry.record->bytes[i] != 0);
        }
      }
      // A length below the end of node 255 cuts the records here and has no tail; a greater one
      // keeps all 74970 bytes and is completed by the tail.
      bytes.resize(static_cast<std::size_t>(std::min(length, kNodeTailStart)));
      bytes.append(shapes.node_file->tail.begin(), shapes.node_file->tail.end());
      node_file = bytes;
    }

    // The expected files do not depend on what was there before, so each document is tried in an
    // empty directory and over the sample files.
    for (const bool empty : {true, false}) {
      FreshDirectory(to);
      InDirectory(to, [&] {
        if (!empty) Install({"odd", test::OddSiteFile(), test::OddNodeFile()});
        const auto before = test::DirectoryContents(".");
        Output o;
        const int status = Import(files, json, o, ImportMode::kReplace);
        if (cut) {
          EXPECT_EQ(status, kStatusRefused) << json;
          // Either wording is accepted: a record can lose some of its bytes or lie wholly beyond
          // the end.
          EXPECT_TRUE(o.err.find(" would cut ") != std::string::npos ||
                      o.err.find(" lies past ") != std::string::npos)
              << o.err;
          EXPECT_EQ(test::DirectoryContents("."), before) << "nothing written";
          // Leaves only the callback; the loop goes on with the other starting directory.
          return;
        }
        ASSERT_EQ(status, kStatusOk) << o.err << json;
        EXPECT_TRUE(test::SameBytes(ReadFile("DA.CFG"), site_file)) << empty << json;
        EXPECT_TRUE(test::SameBytes(ReadFile("Node.cfg"), node_file)) << empty << json;
      });
    }
    // Counted once for each document and not for each directory, so the limits below are out of
    // 300.
    refused += cut ? 1 : 0;
  }
  // Both outcomes come up often enough to be tried.
  EXPECT_GT(refused, 50);
  EXPECT_LT(refused, 250);
}

// A node with no fields is no record: a merge or a replace writes no
// record of zeros for it, and a replace by a document without the files'
// shapes (written by hand, or by an earlier export) ends Node.cfg after the
// last node that holds a record.
TEST_F(ToolCommandsTest, ANodeWithNoFieldsWritesNoRecord) {
  Output o;
  // Taken as a record, node 255 would make a file of 74970 zero bytes. With no field given there
  // must be no file at all.
  EXPECT_EQ(Import(files, R"({"nodes": [{"node": 255}]})", o), kStatusOk) << o.err;
  EXPECT_EQ(ReadFile("Node.cfg"), std::nullopt) << "merge";
  EXPECT_EQ(Import(files, R"({"site": null, "nodes": [{"node": 255}]})", o, ImportMode::kReplace),
            kStatusOk)
      << o.err;
  EXPECT_EQ(ReadFile("Node.cfg"), std::nullopt) << "replace";
  WriteFile("Node.cfg", test::OddNodeFile());
  // Node 3 has no fields and node 200 only a null one. Neither holds a byte other than zero, so
  // neither may push the end of the file beyond node 1.
  const char* doc = R"({"site": null, "nodes": [{"node": 1, "xmodem_send": "sx"}, {"node": 3},)"
                    R"( {"node": 200, "drop_file": null}]})";
  EXPECT_EQ(Import(files, doc, o, ImportMode::kReplace), kStatusOk) << o.err;
  const std::string node = ReadFile("Node.cfg").value_or("");
  EXPECT_EQ(node.size(), 294u) << "ends after node 1, its last record";
  // xmodem_send starts at 42 with its length, low byte first, and then the text. The explicit 4
  // keeps the zero byte from ending the string.
  EXPECT_EQ(node.substr(42, 4), std::string("\x02\x00sx", 4));
}

// What a replace's "site_file" and "node_file" say must fit the records it
// gives; a document that contradicts itself is refused, nothing written.
TEST_F(ToolCommandsTest, AReplaceWhoseFilesContradictItsRecordsIsRefused) {
  const std::string site = R"("site": {"bbs_name": "B"})";
  // The lengths lie just past what fits: 140 leaves 140 - 131 = 9 bytes for a tail and 74971
  // leaves one. A length of 70 falls into the blanks after "Ann", which sit at 47 to 83 and are
  // bytes like any others. An empty xmodem_send ends with a blank at 83, so a length of 83 loses
  // just that one.
  const struct {
    std::string json;
    std::string message;
  } cases[] = {
      {R"({"site": null, "nodes": [], "site_file": null})",
       "the document gives one of \"site_file\" and \"node_file\""},
      {"{" + site + R"(, "nodes": [], "site_file": null, "node_file": null})",
       "site_file is null (no DA.CFG), but \"site\" gives a record"},
      {"{" + site + R"(, "nodes": [], "site_file": {"length": 65}, "node_file": null})",
       "site_file: a length of 65 holds no site record, but \"site\" gives one"},
      {R"({"site": null, "nodes": [], "site_file": {"length": 66}, "node_file": null})",
       "site_file: a length of 66 holds a site record, but \"site\" is null"},
      {"{" + site + R"(, "nodes": [], "site_file": {"length": 140}, "node_file": null})",
       "site_file: a length of 140 leaves 9 bytes for \"tail\", not 0"},
      {R"({"site": null, "nodes": [], "site_file": {"length": 2, "tail": "a"}, "node_file": null})",
       "site_file: a length of 2 leaves 2 bytes for \"tail\", not 1"},
      {R"({"site": null, "nodes": [{"node": 1, "xmodem_send": "x"}], "site_file": null,)"
       R"( "node_file": null})",
       "node_file is null (no Node.cfg), but \"nodes\" lists nodes"},
      {R"({"site": null, "nodes": [{"node": 2, "xmodem_send": "x"}], "site_file": null,)"
       R"( "node_file": {"length": 294}})",
       "node 2 lies past node_file's length of 294"},
      {R"({"site": null, "nodes": [], "site_file": null, "node_file": {"length": 74971}})",
       "node_file: a length of 74971 leaves 1 byte for \"tail\", not 0"},
      // A length inside a record that would cut a byte of it: a value, its
      // blanks, or the blanks of an empty value.
      {R"({"site": {"bbs_name": "B", "sysop_first_name": "Ann", "sysop_last_name": "Lee",)"
       R"( "upload_toggle": "YES"}, "nodes": [], "site_file": {"length": 70},)"
       R"( "node_file": null})",
       "site: site_file's length of 70 would cut sysop_first_name, sysop_last_name and "
       "upload_toggle"},
      {R"({"site": null, "nodes": [{"node": 3, "drop_file": "A", "zmodem_receive": "rz"}],)"
       R"( "site_file": null, "node_file": {"length": 600}})",
       "node 3: node_file's length of 600 would cut drop_file and zmodem_receive"},
      {R"({"site": null, "nodes": [{"node": 1, "xmodem_send": ""}], "site_file": null,)"
       R"( "node_file": {"length": 83}})",
       "node 1: node_file's length of 83 would cut xmodem_send"},
      {R"({"site": null, "nodes": [{"node": 1, "ymodem_send": {"text": "", "length": 1}}],)"
       R"( "site_file": null, "node_file": {"length": 84}})",
       "node 1: node_file's length of 84 would cut ymodem_send"},
  };
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  for (const auto& c : cases) {
    Output o;
    EXPECT_EQ(Import(files, c.json, o, ImportMode::kReplace), kStatusRefused) << c.json;
    EXPECT_NE(o.err.find("import --replace: " + c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("; nothing written\n"), std::string::npos) << o.err;
    // The files are compared after each case, so a refusal that had already written something is
    // tied to the document that caused it.
    EXPECT_EQ(ReadFile("DA.CFG"), test::OddSiteFile());
    EXPECT_EQ(ReadFile("Node.cfg"), test::OddNodeFile());
  }
}

// A length inside a listed record is taken where only zero bytes lie past
// it: never-set fields, and a field whose bytes from the cut on are zero,
// as the export of a file that ends inside a record gives them.
TEST_F(ToolCommandsTest, AReplaceTakesALengthThatCutsOnlyZeroBytes) {
  std::string zeros;
  // "Ann" and 37 NULs make up the 40 characters of the field, so that no blank is left behind the
  // length of 70 to be cut.
  for (int i = 0; i < 37; ++i) zeros += "\\u0000";
  const std::string doc =
      R"({"site": {"bbs_name": "B", "sysop_first_name": {"text": "Ann)" + zeros +
      R"(", "length": 3}, "sysop_last_name": null}, "nodes": [{"node": 2, "drop_file": "D",)"
      R"( "xmodem_send": null}], "site_file": {"length": 70}, "node_file": {"length": 336}})";
  WriteFile("DA.CFG", test::OddSiteFile());
  WriteFile("Node.cfg", test::OddNodeFile());
  EXPECT_EQ(Import(files, doc, output, ImportMode::kReplace), kStatusOk) << output.err;
  // 42 bytes of name, 2 of length, 3 of text and 23 zeros are the 70 asked for. The literal is
  // split before "Ann" because the A would otherwise be read as another digit of the \x00 escape.
  EXPECT_EQ(ReadFile("DA.CFG"), test::CountedBytes(1, "B", 40) +
                                    std::string("\x03\x00"
                                                "Ann",
                                                5) +
                                    std::string(23, '\0'));
  // 336 is 294 + 42, so the file ends right after the drop file of node 2, and the null field
  // behind it costs nothing.
  EXPECT_EQ(ReadFile("Node.cfg"), std::string(294, '\0') + test::Field40(1, "D"));
}

// A refused write touches nothing: every check and the disk space of every
// record come before a backup is replaced or a file is made, so the data
// files, the backups and the directory stay as they were.
TEST_F(ToolCommandsTest, ARefusedWriteTouchesNothing) {
  // The fault is kept as a function because it must be switched on late, once the files of the
  // case are in place.
  struct Fault {
    const char* what;
    std::function<void()> on;
    ErrorCode code;  // of the FileFailure the import ends with
  };
  const std::vector<Fault> faults = {
      {"a full disk", [&] { fs.reserve_error = ENOSPC; }, ErrorCode::kDiskFull},
      {"the file-size limit", [&] { fs.file_size_limit = 20000; }, ErrorCode::kDiskFull},
      {"no free inode", [&] { fs.open_errors[O_CREAT] = ENOSPC; }, ErrorCode::kTooManyFiles},
  };
  // All 255 nodes have a value, so Node.cfg needs 74970 bytes. That is beyond the limit of 20000
  // set above while the 131 bytes of the site file are not, so the import must look at both files
  // before it writes the first.
  const std::string big = [] {
    std::string doc = R"({"site": {"bbs_name": "Big"}, "nodes": [)";
    for (int n = 1; n <= 255; ++n) {
      doc += (n > 1 ? ", " : "") + std::string(R"({"node": )") + std::to_string(n) +
             R"(, "xmodem_send": "sx"})";
    }
    return doc + "]}";
  }();
  for (const Fault& fault : faults) {
    // The four combinations cover files that are made and files that are changed, each with and
    // without an older backup that could be overwritten too soon.
    for (const bool files_there : {false, true}) {
      for (const bool backups_there : {false, true}) {
        SCOPED_TRACE(std::string(fault.what) + (files_there ? ", files" : ", no files") +
                     (backups_there ? ", backups" : ", no backups"));
        test::EmptyCurrentDirectory();
        // Clears the fault of the round before, so that this round starts from a file system that
        // works.
        fs = test::FailingFileSystem{};
        if (files_there) {
          WriteFile("DA.CFG", test::OddSiteFile());
          WriteFile("Node.cfg", test::OddNodeFile().substr(0, 294));
        }
        if (backups_there) {
          WriteFile("DA.CFG.bak", "old site");
          WriteFile("Node.cfg.bak", "old nodes");
        }
        // The picture is taken before the fault is set and covers the backups too; "old site" and
        // "old nodes" must still be there afterwards.
        const auto before = test::DirectoryContents(".");
        RecordFiles run{fs};
        // With backups kept, the import has more to touch than the two data files.
        run.KeepBackups();
        fault.on();
        Output o;
        try {
          const int status = Import(run, big, o, ImportMode::kReplace);
          // A normal return is a failure of the test, even with a status of refused: these faults
          // have to arrive as a FileFailure with the right code.
          ADD_FAILURE() << "Import returned " << status << " without a file failure: " << o.err;
        } catch (const FileFailure& f) {
          EXPECT_EQ(f.code, fault.code) << f.what();
        }
        // The fault is removed again before the directory is compared with the earlier picture.
        fs = test::FailingFileSystem{};
        EXPECT_EQ(test::DirectoryContents("."), before);
      }
    }
  }
}

}  // namespace
}  // namespace dacfg::tool
