// SPDX-License-Identifier: MIT
#include "support/scratch_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace dacfg::test {
namespace {

// Checks the file helpers against the real file system: bytes survive a write and a read,
// unreadable paths give nothing while unwritable ones throw, and scratch directories restore the
// current directory and vanish at the end of their scope.
TEST(ScratchFiles, AWrittenFileReadsBackByteForByte) {
  TempDirectory dir;
  std::string bytes(200000, '\0');  // more than one read's worth
  // The period of 253 does not divide the 65536-byte read buffer: the second read starts with 9,
  // not 0, so a lost or swapped piece shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
  WriteFile(dir.File("f"), bytes);
  EXPECT_EQ(ReadFile(dir.File("f")), bytes);
  WriteFile(dir.File("f"), "ab");
  EXPECT_EQ(ReadFile(dir.File("f")), "ab") << "a write replaces the whole file";
  WriteFile(dir.File("f"), "");
  EXPECT_EQ(ReadFile(dir.File("f")), std::string());
}

TEST(ScratchFiles, AFileThatCannotBeReadIsNothingNotAnException) {
  TempDirectory dir;
  EXPECT_EQ(ReadFile(dir.File("missing")), std::nullopt);
  // A directory opens, but reading it fails (as reading the /proc file of a
  // process that has just ended does).
  EXPECT_EQ(ReadFile(dir.path()), std::nullopt);
  EXPECT_THROW(WriteFile(dir.File("no/such/directory"), "x"), std::system_error);
}

TEST(ScratchFiles, DirectoriesAreFreshAndRemovedWithTheirFiles) {
  std::string kept;
  const std::filesystem::path before = std::filesystem::current_path();
  {
    ScratchDirectory scratch;
    // The path is copied out because it is checked after the directory object is gone.
    kept = scratch.path();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(kept));
    EXPECT_TRUE(std::filesystem::is_empty(kept));
    WriteFile("inside", "x");
    std::filesystem::create_directory(scratch.File("sub"));
    WriteFile(scratch.File("sub/deeper"), "y");
    TempDirectory other;
    EXPECT_NE(other.path(), kept);
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace dacfg::test
