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

}  // namespace
}  // namespace dacfg::tool
