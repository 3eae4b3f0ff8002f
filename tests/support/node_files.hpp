// SPDX-License-Identifier: MIT
// Test helpers for the node records: a fresh current directory per test
// (whole files are read and written with ReadBytes and WriteBytes).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_test_support.hpp"
#include "support/scratch_files.hpp"

namespace dacfg::test {

// Makes the test run in a new empty directory and goes back afterwards.
class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override { directory_.emplace(); }
  void TearDown() override { directory_.reset(); }

  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

 private:
  std::optional<ScratchDirectory> directory_;
};

}  // namespace dacfg::test
