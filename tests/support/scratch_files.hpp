// SPDX-License-Identifier: MIT
// Scratch directories and whole files, for every kind of test: the unit
// tests, the end-to-end tests and fault runs, the fuzz targets and the
// screen capture tool. TempDirectory makes a fresh directory and removes it
// with its contents at the end; ScratchDirectory also makes it the current
// directory for its life. ReadFile and WriteFile take or give a file's
// every byte; DirectoryContents every file of a directory with its bytes.
//
// Header-only and free of GoogleTest, so that the fuzz targets use it too: a
// directory that cannot be made or a file that cannot be written throws
// std::system_error, which fails the test (or stops the fuzz target).
#pragma once

#include <stdlib.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dacfg::test {

class TempDirectory {
 public:
  // A new directory in `base`; by default the system's directory for
  // temporary files.
  explicit TempDirectory(const std::filesystem::path& base = {}) {
    std::filesystem::path in = base;
    if (in.empty()) {
      std::error_code error;
      in = std::filesystem::temp_directory_path(error);
      if (error) in = "/tmp";
    }
    std::string pattern = (in / "dacfg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::filesystem::path& base = {})
      : previous_(std::filesystem::current_path()), directory_(base) {
    std::filesystem::current_path(directory_.path());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return directory_.path(); }
  std::string File(std::string_view name) const { return directory_.File(name); }

 private:
  std::filesystem::path previous_;
  TempDirectory directory_;
};

// Every byte of the file; nothing when it does not exist or cannot be read
// (a directory, or a /proc file of a process that ended after the open).
// The stream's read turns a failed read into its bad state; reading through
// the buffer directly (istreambuf_iterator) would throw instead.
inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  std::array<char, 65536> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Makes the file hold exactly `bytes`, creating it when it is missing.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "cannot write " + path.string());
  }
}

// Every file of a directory and its bytes, by name; "?" for one that
// cannot be read (a directory among them).
inline std::map<std::string, std::string> DirectoryContents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    contents[entry.path().filename().string()] = ReadFile(entry.path()).value_or("?");
  }
  return contents;
}

}  // namespace dacfg::test
