// SPDX-License-Identifier: MIT
// A display that brings a ScreenWriter up to date at every present, as the
// terminal does, and keeps count of what it would write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/console_io.hpp"
#include "platform/screen_writer.hpp"

namespace dacfg::test {

class WriterDisplay : public Display {
 public:
  // keep_each: also keep the bytes of every present in `sent`.
  explicit WriterDisplay(TerminalCaps caps, bool keep_each = false)
      : writer(std::move(caps)), keep_each_(keep_each) {}
  void Present(const Grid& grid, int, int) override {
    std::string out = writer.Update(grid);
    bytes += out.size();
    ++presents;
    if (!out.empty()) ++writes;
    if (keep_each_) sent.push_back(std::move(out));
  }
  void Bell() override {}

  ScreenWriter writer;
  std::size_t bytes = 0;
  std::size_t presents = 0;
  std::size_t writes = 0;
  std::vector<std::string> sent;

 private:
  bool keep_each_;
};

}  // namespace dacfg::test
