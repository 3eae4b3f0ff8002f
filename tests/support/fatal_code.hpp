// SPDX-License-Identifier: MIT
// The error code with which a call ends the program.
#pragma once

#include <gtest/gtest.h>

#include "base/fatal_error.hpp"

namespace dacfg::test {

// The code of the fatal error f raises; a test failure when f returns.
template <typename F>
ErrorCode FatalCodeOf(F&& f) {
  try {
    f();
  } catch (const FatalErrorException& e) {
    return e.code;
  }
  ADD_FAILURE() << "no fatal error";
  return ErrorCode{};
}

}  // namespace dacfg::test
