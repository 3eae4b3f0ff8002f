// SPDX-License-Identifier: MIT
// Helpers for the tests of dacfg-tool's commands: record bytes, fixtures of
// odd and damaged files, and running a command in a directory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "support/counted_text.hpp"
#include "support/file_test_support.hpp"

namespace dacfg::test {

// A counted text: the length word, then the text bytes blank-filled to width.
inline std::string CountedBytes(std::uint16_t length, const std::string& text, std::size_t width) {
  return CountedBytes(length, text + std::string(width - text.size(), ' '));
}

inline std::string Field40(std::uint16_t length, const std::string& text) {
  return CountedBytes(length, text, 40);
}

inline std::string NeverWrittenField() { return std::string(42, '\0'); }

// Runs f with `dir` as the current directory.
inline void InDirectory(const std::filesystem::path& dir, const std::function<void()>& f) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  try {
    f();
  } catch (...) {
    std::filesystem::current_path(previous);
    throw;
  }
  std::filesystem::current_path(previous);
}

// Equal bytes, or where the first difference is (without printing files of
// many kilobytes).
inline ::testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
                                            const std::optional<std::string>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (!actual || !expected) {
    return ::testing::AssertionFailure() << (actual ? "the file exists" : "no file");
  }
  std::size_t i = 0;
  while (i < actual->size() && i < expected->size() && (*actual)[i] == (*expected)[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << actual->size() << " and " << expected->size()
                                       << ", first difference at byte " << i;
}

// Removes every file of the current directory.
inline void EmptyCurrentDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
}

// A site file whose record has every oddity the program tolerates, and a
// tail past the record.
inline std::string OddSiteFile() {
  std::string s = CountedBytes(45, "Lantern Street BBS, open all night, 9600", 40);
  s += CountedBytes(6, std::string("M\x1b[2J\x7f", 6), 40);  // controls inside the text
  s += CountedBytes(3, "Osgun, Esq.", 40);                   // bytes past the length
  s += CountedBytes(3, "yes", 3);                            // lower case
  s += "tail past the record";
  return s;
}

// A node file with a good node, a gap, a damaged node and a partial last
// record.
inline std::string OddNodeFile() {
  std::string n1 = Field40(15, "C:\\BBS\\DOOR.SYS") + Field40(16, "dsz port 1 sx %1");
  for (int i = 0; i < 5; ++i) n1 += Field40(0, "");
  std::string n2(294, '\0');
  std::string n3 = Field40(8, "door.sys") + Field40(0xFFFF, "") + Field40(41, std::string(40, 'x'));
  n3 += Field40(3, std::string("\x82\xE1\xFF", 3)) + Field40(2, std::string("\0\0", 2));
  n3 += NeverWrittenField() + Field40(0x8000, "rz");
  std::string n4 = Field40(4, "NODE") + Field40(7, "partial");
  n4.resize(100);
  return n1 + n2 + n3 + n4;
}

// Every byte value in every position: random records of the 255 nodes and
// a random site file with a tail.
inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

}  // namespace dacfg::test
