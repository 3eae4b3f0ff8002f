// SPDX-License-Identifier: MIT
// The door password: one crypt(3) hash in a file of its own, as dacfg-tool
// writes it and the door checks a caller's answer against it.
//
// The file holds one line: a yescrypt ("$y$") or SHA-512 ("$6$") hash as
// mkpasswd(1) or crypt(3) makes it, and a line end. It must be a regular
// file, not a symbolic link, owned by the account the program runs as or
// by root and writable by its owner alone, in a directory nobody else can
// write either (but for the sticky /tmp kind): whoever could change it
// could set the password. The hash is checked with libxcrypt, never by
// code of the program's own.
#pragma once

#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace dacfg {

// A password file is far smaller.
inline constexpr std::size_t kPasswordFileLimit = 4096;

// The longest password the door takes from a caller (keys past it are
// dropped), and so the longest dacfg-tool hashes.
inline constexpr std::size_t kLongestPassword = 128;

// What reading a password file gave: the hash, or why it may not be used
// (a message naming the file, empty when the hash is there).
struct PasswordFile {
  std::string hash;
  std::string problem;
};

// Reads and checks the password file at path through fs.
PasswordFile ReadPasswordFile(FileSystem& fs, const std::string& path);

// The problem with a hash as the file gives it, or empty: one of the
// methods above, whole, as libxcrypt takes it.
std::string HashProblem(const std::string& hash);

// True when `typed` is the password `hash` was made of. The hash of the
// typed bytes is compared in constant time, and every copy of them wiped.
bool PasswordMatches(std::string_view typed, const std::string& hash);

// A new yescrypt hash of `password`, with a random salt; empty when
// libxcrypt can make none (no random bytes).
std::string HashPassword(std::string_view password);

// Writes hash and a line end to path, replacing it whole or not at all: a
// new file of mode 0600 beside it, flushed, renamed over it. The problem,
// naming the file, or empty.
std::string WritePasswordFile(FileSystem& fs, const std::string& path, const std::string& hash);

}  // namespace dacfg
