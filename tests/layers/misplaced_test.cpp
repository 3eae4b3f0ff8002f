// SPDX-License-Identifier: MIT
// Planted as a test file that no target would build: one whose name does not
// end in _test.cpp, or one in a folder of tests/ that is no layer's.
#include <gtest/gtest.h>

TEST(PlantedTest, IsNeverBuilt) { FAIL() << "a planted test file ran"; }
