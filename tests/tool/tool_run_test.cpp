// SPDX-License-Identifier: MIT
// A request run on the files: the import's document comes through the file
// system seam like every other file, so its failures are the seam's.
#include "tool/tool_run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/file_test_support.hpp"

namespace dacfg::tool {
namespace {

TEST(ToolRun, ImportReadsItsDocumentThroughTheFileSystem) {
  test::ScratchDirectory dir;
  test::WriteFile("door.json", R"({"nodes": [{"node": 2, "xmodem_send": "sx"}]})");
  test::FailingFileSystem fs;
  RecordFiles files(fs);
  ToolRequest request;
  request.command = Command::kImport;
  request.import_file = "door.json";

  fs.read_error = EIO;
  Output refused;
  try {
    RunRequest(request, files, fs, refused);
    ADD_FAILURE() << "no refusal";
  } catch (const Refusal& r) {
    EXPECT_EQ(r.message, "door.json: cannot be read: Input/output error; nothing written");
  }
  EXPECT_FALSE(std::filesystem::exists("Node.cfg"));
  EXPECT_EQ(fs.closes, 1) << "the document's file is closed";

  fs.read_error = 0;
  Output done;
  EXPECT_EQ(RunRequest(request, files, fs, done), kStatusOk) << done.err;
  EXPECT_EQ(test::ReadFile("Node.cfg").value_or("").size(), 2u * 294);
}

// With -C, main has entered the directory before the request runs: a
// relative document is read there, and every message about it names it so.
TEST(ToolRun, MessagesNameTheDocumentAsItWasOpened) {
  test::ScratchDirectory dir;
  std::filesystem::create_directory("in");
  test::WriteFile("door.json", "");
  test::WriteFile("in/door.json", "{\"site\": null}");
  const std::string absolute = dir.File("door.json");
  const struct {
    std::string directory;
    std::string file;
    ImportMode mode;
    std::string message;
  } cases[] = {
      {"", "door.json", ImportMode::kMerge, "door.json:1:1: the document is empty"},
      {"/srv/bbs", "door.json", ImportMode::kMerge,
       "/srv/bbs/door.json:1:1: the document is empty"},
      {"/srv/bbs/", "door.json", ImportMode::kMerge,
       "/srv/bbs/door.json:1:1: the document is empty"},
      {"bbs", "in/door.json", ImportMode::kReplace,
       "bbs/in/door.json: import --replace needs \"site\""},
      {"bbs", absolute, ImportMode::kMerge, absolute + ":1:1: the document is empty"},
      {"bbs", "missing.json", ImportMode::kMerge,
       "bbs/missing.json: cannot be read: No such file or directory; nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory + " " + c.file);
    test::FailingFileSystem fs;
    RecordFiles files(fs);
    ToolRequest request;
    request.command = Command::kImport;
    request.directory = c.directory;
    request.import_file = c.file;
    request.import_mode = c.mode;
    Output o;
    std::string message;
    try {
      EXPECT_EQ(RunRequest(request, files, fs, o), kStatusRefused);
      message = o.err;
    } catch (const Refusal& r) {
      message = "dacfg-tool: " + r.message;
    }
    EXPECT_EQ(message.rfind("dacfg-tool: " + c.message, 0), 0u) << message;
  }
}

}  // namespace
}  // namespace dacfg::tool
