// SPDX-License-Identifier: MIT
#include "base/fatal_error.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <source_location>
#include <string>

namespace dacfg {
namespace {

// A fatal error is caught as the error base and as any standard exception,
// and says what failed and with which code.
TEST(FatalError, IsAnErrorWithTheCodeAndItsMessage) {
  try {
    FatalError(ErrorCode::kDiskFull);
    ADD_FAILURE() << "FatalError returned";
  } catch (const Error& e) {
    EXPECT_EQ(e.error_code(), ErrorCode::kDiskFull);
    EXPECT_EQ(std::string(e.what()), "Disk full");
  }
  try {
    FatalError(ErrorCode::kPathNotFound);
    ADD_FAILURE() << "FatalError returned";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Path not found");
  }
}

TEST(FatalError, ACodeWithoutAMessageIsUnprintable) {
  EXPECT_STREQ(ErrorMessageOf(static_cast<ErrorCode>(75)), "Path/File access error");
  EXPECT_STREQ(ErrorMessageOf(static_cast<ErrorCode>(1)), "Unprintable error");
  EXPECT_STREQ(ErrorMessageOf(static_cast<ErrorCode>(-5)), "Unprintable error");
}

// The module is the raising file's name, upper-cased and cut or filled to 8
// characters; the address is four and four hexadecimal digits.
TEST(FatalError, ReportLineNamesTheModuleInCapitals) {
  const FatalErrorException e(ErrorCode::kOverflow, std::source_location::current());
  const std::string line = FatalReportLine(e);
  ASSERT_EQ(line.rfind("Overflow in module FATAL_ER at address ", 0), 0U) << line;
  const std::string address = line.substr(line.size() - 9);
  EXPECT_EQ(address[4], ':');
  for (const int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    const char c = address[static_cast<std::size_t>(i)];
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << address;
  }
}

}  // namespace
}  // namespace dacfg
