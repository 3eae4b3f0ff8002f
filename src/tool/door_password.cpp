// SPDX-License-Identifier: MIT
#include "tool/door_password.hpp"

#include <string.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "files/password_file.hpp"

namespace dacfg::tool {

namespace {

// A password and its line end take no more.
constexpr std::size_t kLineLimit = 1024;

// One line of a password, wiped when it goes.
class PasswordLine {
 public:
  PasswordLine() = default;
  PasswordLine(const PasswordLine&) = delete;
  PasswordLine& operator=(const PasswordLine&) = delete;
  ~PasswordLine() { explicit_bzero(bytes_.data(), bytes_.size()); }

  // Reads up to a line feed or the end of the input, a byte at a time so
  // that nothing after the line is taken; false on a read error or a line
  // longer than kLineLimit.
  bool Read(File& input) {
    for (;;) {
      std::uint8_t c = 0;
      const std::int64_t n = input.Read(&c, 1);
      if (n < 0) return false;
      if (n == 0 || c == '\n') break;
      if (length_ == bytes_.size()) return false;
      bytes_[length_++] = static_cast<char>(c);
      c = 0;
    }
    if (length_ > 0 && bytes_[length_ - 1] == '\r') bytes_[--length_] = '\0';
    return true;
  }
  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, kLineLimit> bytes_{};
  std::size_t length_ = 0;
};

void Ask(const char* question) {
  std::fputs(question, stderr);
  std::fflush(stderr);
}

}  // namespace

std::string PasswordProblem(std::string_view password) {
  if (password.empty()) return "the password is empty";
  if (password.size() > kLongestPassword) {
    return "the password is longer than the " + std::to_string(kLongestPassword) +
           " characters a door's caller can type";
  }
  for (const char c : password) {
    if (c < 0x20 || c > 0x7E) {
      return "the password holds a character other than printable ASCII (a door's caller "
             "types in code page 437)";
    }
  }
  return "";
}

int DoorPassword(FileSystem& fs, const std::string& file, const std::string& shown,
                 Output& output) {
  PasswordLine first;
  PasswordLine second;
  const std::unique_ptr<File> input = fs.StandardInput();
  const bool terminal = input->IsTerminal();
  {
    const NoEcho no_echo(*input);  // does nothing where standard input is no terminal
    if (terminal) Ask("New door password: ");
    if (!first.Read(*input)) throw Refusal("the password cannot be read; nothing written");
    if (const std::string p = PasswordProblem(first.text()); !p.empty()) {
      throw Refusal(p + "; nothing written");
    }
    if (terminal) {
      Ask("The same again: ");
      if (!second.Read(*input) || second.text() != first.text()) {
        throw Refusal("the two passwords differ; nothing written");
      }
    }
  }
  const std::string hash = HashPassword(first.text());
  if (hash.empty()) throw Refusal("libxcrypt made no hash; nothing written");
  if (const std::string p = WritePasswordFile(fs, file, hash); !p.empty()) {
    throw Refusal(p + "; nothing written");
  }
  output.err += shown + ": the door password's hash written\n";
  return kStatusOk;
}

}  // namespace dacfg::tool
