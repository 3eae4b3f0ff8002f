// SPDX-License-Identifier: MIT
// dacfg-tool door-password reads the password from standard input through
// the file system seam: one line, no more, with echo off on a terminal.
#include "tool/door_password.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/password_file.hpp"
#include "support/interposed_file_system.hpp"
#include "support/scratch_files.hpp"

namespace dacfg::tool {
namespace {

// Standard input scripted: its bytes, a read error once they are taken, and
// whether it is a terminal, whose echo is followed.
class ScriptedInput : public test::InterposedFileSystem {
 public:
  std::string bytes;
  int error_at_end = 0;  // a read past the bytes fails with it
  bool terminal = false;

  // Bytes handed out so far, which is also the index of the next one. The tests compare it with
  // the end of the line to see that nothing beyond was consumed.
  std::size_t taken = 0;
  bool echo_off = false;
  int echo_offs = 0;
  std::vector<bool> echo_off_at_reads;  // for each read, whether echo was off

  // The inner file's address is noted before the move, since real is null afterwards. The wrapper
  // then owns the file, and input_ serves only for comparing addresses in the overrides below.
  std::unique_ptr<File> StandardInput() override {
    std::unique_ptr<File> real = PosixFileSystem().StandardInput();
    input_ = real.get();
    return std::make_unique<test::InterposedFile>(*this, std::move(real));
  }
  // Other files go to the base class, so the password file is written for real while standard
  // input is scripted.
  std::int64_t Read(File& file, std::uint8_t* data, std::size_t size) override {
    if (&file != input_) return InterposedFileSystem::Read(file, data, size);
    echo_off_at_reads.push_back(echo_off);
    // Once the bytes are used up, a read gives 0 for the end of input or a negated errno. With
    // "open" and EIO the reader gets four bytes first and -EIO on a later read.
    if (taken == bytes.size()) return error_at_end != 0 ? -error_at_end : 0;
    // No more than the caller asked for is given, so a reader that asks for too much shows up in
    // taken: 21 instead of 12 for "open sesame\nnext line".
    const std::size_t n = std::min(size, bytes.size() - taken);
    bytes.copy(reinterpret_cast<char*>(data), n, taken);
    taken += n;
    return static_cast<std::int64_t>(n);
  }
  bool IsTerminal(File& file) override {
    return &file == input_ ? terminal : InterposedFileSystem::IsTerminal(file);
  }
  int EchoOff(File& file) override {
    if (&file != input_) return InterposedFileSystem::EchoOff(file);
    if (!terminal) return -ENOTTY;
    echo_off = true;
    ++echo_offs;
    return 0;
  }
  int EchoOn(File& file) override {
    if (&file != input_) return InterposedFileSystem::EchoOn(file);
    echo_off = false;
    return 0;
  }

 private:
  File* input_ = nullptr;
};

// The refusal's message, or empty when the hash was written.
std::string RefusalOf(ScriptedInput& fs) {
  Output output;
  try {
    DoorPassword(fs, "door.pw", "door.pw", output);
    return "";
  } catch (const Refusal& r) {
    return r.message;
  }
}

TEST(DoorPasswordInput, TakesOneLineOfStandardInputAndNothingAfterIt) {
  // A line of 1024 characters is still read whole and refused as too long a password; one more
  // character and the line counts as unreadable. Both stop after 1025 bytes, the first on its line
  // end, the second on the extra character.
  const std::string line_limit(1024, 'x');
  const std::string longest(kLongestPassword, 'x');
  const std::string too_long =
      "the password is longer than the 128 characters a door's caller can type; nothing written";
  const struct {
    const char* what;
    std::string input;
    int error_at_end;
    std::string password;  // the password the hash is of; empty when refused
    std::string refusal;
    std::size_t taken;  // the bytes of the input read
  } cases[] = {
      {"a line", "open sesame\nnext line", 0, "open sesame", "", 12},
      {"a CR LF line", "open sesame\r\nnext", 0, "open sesame", "", 13},
      {"no line end", "open sesame", 0, "open sesame", "", 11},
      {"the longest password", longest + "\r\nx", 0, longest, "", kLongestPassword + 2},
      {"a password too long", longest + "y\n", 0, "", too_long, kLongestPassword + 2},
      {"the longest line", line_limit + "\nx", 0, "", too_long, 1025},
      {"a line too long", line_limit + "y\n", 0, "", "the password cannot be read; nothing written",
       1025},
      {"a read error", "open", EIO, "", "the password cannot be read; nothing written", 4},
      {"an empty line", "\r\nopen sesame\n", 0, "", "the password is empty; nothing written", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so that a door.pw from the case before cannot be taken for
    // this one's.
    test::ScratchDirectory dir;
    ScriptedInput fs;
    fs.bytes = c.input;
    fs.error_at_end = c.error_at_end;
    EXPECT_EQ(RefusalOf(fs), c.refusal);
    EXPECT_EQ(fs.taken, c.taken);
    EXPECT_EQ(fs.echo_offs, 0) << "standard input is no terminal";
    const std::string written = test::ReadFile("door.pw").value_or("");
    if (c.password.empty()) {
      EXPECT_FALSE(std::filesystem::exists("door.pw"));
    } else {
      ASSERT_FALSE(written.empty());
      // The file holds the hash and one more byte, its line end, which is dropped before matching.
      // The assertion above makes sure there is a last byte to drop.
      EXPECT_TRUE(PasswordMatches(c.password, written.substr(0, written.size() - 1)));
    }
  }
}

TEST(DoorPasswordInput, OnATerminalBothAnswersAreReadWithEchoOffAndEchoComesBack) {
  const struct {
    const char* what;
    std::string input;
    std::string refusal;
  } cases[] = {
      {"the same twice", "open sesame\r\nopen sesame\r\n", ""},
      {"two passwords", "open sesame\nopen sesamE\n", "the two passwords differ; nothing written"},
      {"the second missing", "open sesame\n", "the two passwords differ; nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDirectory dir;
    ScriptedInput fs;
    fs.terminal = true;
    fs.bytes = c.input;
    EXPECT_EQ(RefusalOf(fs), c.refusal);
    EXPECT_EQ(fs.taken, c.input.size());
    // Echo goes off once and stays off across both answers, rather than once for each.
    EXPECT_EQ(fs.echo_offs, 1);
    ASSERT_FALSE(fs.echo_off_at_reads.empty());
    // Two empty vectors would be equal too, so the assertion before this one requires at least one
    // read; then each read must have found echo off.
    EXPECT_EQ(fs.echo_off_at_reads, std::vector<bool>(fs.echo_off_at_reads.size(), true));
    EXPECT_FALSE(fs.echo_off) << "echo is back";
    // The hash is there exactly when nothing was refused; a mismatch must not leave a file behind.
    EXPECT_EQ(std::filesystem::exists("door.pw"), c.refusal.empty());
  }
}

}  // namespace
}  // namespace dacfg::tool
