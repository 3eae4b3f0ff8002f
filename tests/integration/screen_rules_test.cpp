// SPDX-License-Identifier: MIT
// The same edits made through the screens (headless, by keys) and through
// dacfg-tool's commands give the same bytes.
#include <gtest/gtest.h>

#include "base/cp437.hpp"
#include "records/site_config.hpp"
#include "screens/node_setup_screen.hpp"
#include "screens/site_info_screen.hpp"
#include "support/headless.hpp"
#include "support/tool_test_support.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {
namespace {

using test::InDirectory;
using test::ReadFile;

// One edit in a form both sides can take: the tool gets utf8 as it stands, the screen gets it as
// code page 437 keystrokes.
struct Edit {
  int node;
  NodeField field;
  std::string utf8;
};

// Keys that clear a field in the line editor, whatever it offers.
void ClearField(test::ScriptedKeyboard& keyboard) {
  // Forty is the longest text these tests put in a field, so a full one is emptied too; on a
  // shorter one the surplus backspaces find nothing left to delete.
  for (int i = 0; i < 40; ++i) keyboard.Type(test::kBackspace);
}

// Edits one node field on the Node Setup screen, then leaves it.
void EditOnScreen(const Edit& e) {
  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  // The screen opens on node 1 and each 6 moves one node on, so node 255 takes 254 presses.
  for (int n = 1; n < e.node; ++n) h.keyboard.Type("6");
  // The field's number is the count of moves down: none for kDropFile, which is 0. The order of
  // NodeField must therefore match the order of lines on the screen.
  for (int line = 1; line <= static_cast<int>(e.field); ++line) h.keyboard.Type("2");
  h.keyboard.Type(test::kEnter);
  ClearField(h.keyboard);
  // The result is dereferenced unchecked, so an edit's text must have a code page 437 form.
  h.keyboard.TypeText(*Cp437FromUtf8(e.utf8));
  h.keyboard.Type(test::kEnter);
  h.keyboard.Type(test::kEscape);
  // The whole script is queued before the screen runs. A failure here returns from this helper
  // only; the calling test goes on to its comparison.
  ASSERT_EQ(NodeSetupScreen(program), ScreenId::kMain);
  files.CloseAllFiles();
}

class ScreenAndToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(screen);
    std::filesystem::create_directory(tool);
  }
  // Without bytes neither directory gets the file, which is how a test starts from no file at all.
  void Install(const std::string& name, const std::optional<std::string>& bytes) {
    if (!bytes) return;
    test::WriteFile(screen / name, *bytes);
    test::WriteFile(tool / name, *bytes);
  }
  ::testing::AssertionResult Same(const char* name) {
    return test::SameBytes(ReadFile(tool / name), ReadFile(screen / name));
  }

  // Must stay declared ahead of the two paths, which are built from it in declaration order.
  test::ScratchDirectory dir;
  const std::filesystem::path screen = std::filesystem::path(dir.path()) / "screen";
  const std::filesystem::path tool = std::filesystem::path(dir.path()) / "tool";
  Output output;
};

TEST_F(ScreenAndToolTest, SetNodeStoresWhatTheNodeSetupScreenStores) {
  // The rows build on one another in one file. Node 2 is passed over at first and edited only
  // after nodes 3 and 5, so a record inside the file is filled late.
  const Edit edits[] = {
      {1, NodeField::kDropFile, "c:\\bbs\\door.sys"},     // the screen stores capitals
      {1, NodeField::kXmodemSend, "dsz port 1 sx %1  "},  // trailing blanks counted
      {3, NodeField::kYmodemSend, ""},                    // a damaged node's field emptied
      {3, NodeField::kDropFile, "\xC3\xA4x\xC3\xA9"},     // only a to z are raised
      {5, NodeField::kZmodemReceive, "rz \xE2\x95\x94"},  // past the end of the file
      {2, NodeField::kDropFile, std::string(39, 'q') + "\xC3\xA9"},  // 40 characters
      {255, NodeField::kXmodemReceive, "x"},
  };
  for (const std::optional<std::string>& start :
       {std::optional<std::string>(), std::optional(test::OddNodeFile())}) {
    SCOPED_TRACE(start ? "odd node file" : "no node file");
    // Clears what the previous start left behind, since Install does nothing when there is no
    // starting file.
    InDirectory(screen, test::EmptyCurrentDirectory);
    InDirectory(tool, test::EmptyCurrentDirectory);
    Install("Node.cfg", start);
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.utf8);
      InDirectory(screen, [&] { EditOnScreen(e); });
      InDirectory(tool, [&] {
        RecordFiles files;
        EXPECT_EQ(SetNode(files, static_cast<std::int16_t>(e.node), e.field, e.utf8, output),
                  kStatusOk)
            << output.err;
      });
      // Compared after each edit, so the trace names the first one where the two sides part.
      EXPECT_TRUE(Same("Node.cfg"));
    }
  }
}

TEST_F(ScreenAndToolTest, CopyNodeStoresWhatTypingEachCopyStores) {
  const std::vector<std::string> values = {
      "c:\\bbs\\door.sys", "dsz port 1 sx %1", "dsz port 1 sy %1", "dsz port 1 sz %1",
      "dsz port 1 rx",     "dsz port 1 ry",    "dsz port 1 rz "};
  // Nodes 1 to 4 typed in full on the screen; on the tool's side node 1 only,
  // then copied. Node 5 is there to stay as it is.
  Install("Node.cfg", std::string(294 * 4, '\0') + test::OddNodeFile().substr(0, 294));
  for (int node = 1; node <= 4; ++node) {
    for (int f = 0; f < kNodeFieldCount; ++f) {
      std::string value = values[static_cast<std::size_t>(f)];
      // Node 3 gets c:\bbs\node3\door.sys here, which is what {n} in the copy's template must come
      // to; node 1 keeps the plain path.
      if (f == 0 && node > 1) value = "c:\\bbs\\node" + std::to_string(node) + "\\door.sys";
      const Edit e{node, static_cast<NodeField>(f), value};
      InDirectory(screen, [&] { EditOnScreen(e); });
      if (node == 1) InDirectory(tool, [&] { EditOnScreen(e); });
    }
  }
  InDirectory(tool, [&] {
    RecordFiles files;
    EXPECT_EQ(
        CopyNode(files, 1, {2, 4}, {{NodeField::kDropFile, "c:\\bbs\\node{n}\\door.sys"}}, output),
        kStatusOk)
        << output.err;
  });
  // The whole file is compared: node 5 begins after 294 * 4 = 1176 bytes, so a copy that ran on
  // into it would show.
  EXPECT_TRUE(Same("Node.cfg"));
}

// Edits on the Site Info screen, then the save that the exit sequence makes
// on Y.
void SiteEditsOnScreen(const std::vector<Text>& keys) {
  test::Headless h;
  RecordFiles files;
  Program program{h.console, files, {}};
  // The screen edits program.state, so it has to hold the file's values first; otherwise the save
  // would not carry over the fields left alone.
  LoadSiteConfig(files, program.state);
  for (const Text& k : keys) h.keyboard.Type(k);
  ASSERT_EQ(SiteInfoScreen(program), ScreenId::kMain);
  SaveSiteConfig(files, program.state);
}

TEST_F(ScreenAndToolTest, SetSiteStoresWhatTheSiteInfoScreenAndTheSaveStore) {
  Install("DA.CFG", test::CountedBytes(14, "Lantern Street", 40) +
                        test::CountedBytes(4, "Mira", 40) + test::CountedBytes(5, "Osgun", 40) +
                        test::CountedBytes(2, "NO", 3) + "and a tail");
  struct Case {
    SiteField field;
    std::string utf8;
    std::vector<Text> keys;
  };
  // The cursor starts on the sysop's first name; the BBS name is two lines down and the upload
  // toggle three.
  std::vector<Text> bbs = {"2", "2", test::kEnter};
  for (int i = 0; i < 40; ++i) bbs.push_back(test::kBackspace);
  // \x8F is the code page 437 byte for the letter the tool is given as UTF-8 \xC3\x85. The
  // trailing blank is part of the value.
  for (const char c : std::string("The \x8F Street ")) bbs.push_back(Text(1, c));
  bbs.push_back(test::kEnter);
  bbs.push_back(test::kEscape);
  std::vector<Text> first = {test::kEnter};
  for (int i = 0; i < 40; ++i) first.push_back(test::kBackspace);
  for (int i = 0; i < 40; ++i) first.push_back("m");
  first.push_back(test::kEnter);
  first.push_back(test::kEscape);
  const Case cases[] = {
      {SiteField::kBbsName, "The \xC3\x85 Street ", bbs},
      {SiteField::kSysopFirstName, std::string(40, 'm'), first},
      {SiteField::kUploadToggle, "yes", {"2", "2", "2", test::kEnter, test::kEscape}},
      {SiteField::kUploadToggle, "NO", {"2", "2", "2", test::kEnter, test::kEscape}},
  };
  // The file is not reset between cases. Both toggle cases send the same keys: the first turns the
  // installed NO to yes, the second turns it back, so their order matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    InDirectory(screen, [&] { SiteEditsOnScreen(c.keys); });
    InDirectory(tool, [&] {
      RecordFiles files;
      EXPECT_EQ(SetSite(files, c.field, c.utf8, output), kStatusOk) << output.err;
    });
    EXPECT_TRUE(Same("DA.CFG"));
  }
}

}  // namespace
}  // namespace dacfg::tool
