// SPDX-License-Identifier: MIT
// Helpers of the fault runs: a node record's bytes, an edit of the BBS name,
// the end through a fatal report, a memory file system mounted for
// a test, and running the program as an unprivileged user.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "e2e/journeys.hpp"
#include "e2e/pty_harness.hpp"
#include "e2e/started_program.hpp"
#include "support/counted_text.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e {

using test::Counted;
using test::SiteRecordBytes;

// A node record with the drop file and the X-modem send line set, the other
// five lines empty.
inline std::string NodeRecord(const std::string& drop, const std::string& xmodem_send) {
  std::string out = Counted(drop, 40) + Counted(xmodem_send, 40);
  for (int i = 0; i < 5; ++i) out += Counted("", 40);
  return out;
}

// Kills per shard of a kill test: DACFG_KILL_RUNS, else `fallback`.
inline int RunsPerShard(int fallback) {
  const char* v = std::getenv("DACFG_KILL_RUNS");
  return v != nullptr ? std::max(1, std::atoi(v)) : fallback;
}

// The seed of a shard: DACFG_KILL_SEED, else the clock, plus the shard.
inline std::uint32_t Seed(int shard) {
  const char* v = std::getenv("DACFG_KILL_SEED");
  const std::uint32_t base =
      v != nullptr ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10))
                   : static_cast<std::uint32_t>(
                         std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
  return base + static_cast<std::uint32_t>(shard);
}

// The keys that open the selected field, replace its text and store it.
inline std::string ReplaceField(const std::string& text) {
  std::string keys(keys::kEnter);
  for (int i = 0; i < 41; ++i) keys += keys::kBackspace;
  return keys + text + std::string(keys::kEnter);
}

// The first n bytes of a file (of a large sparse one too).
inline std::string ReadHead(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// From the main screen: the BBS name replaced by name, back to the main
// screen.
inline bool EditBbsName(PtyHarness& term, const std::string& name,
                        std::chrono::milliseconds timeout = kDefaultTimeout,
                        std::source_location where = std::source_location::current()) {
  if (!OpenSiteInfo(term, timeout, where)) return false;
  term.Send(keys::kDown);
  if (!term.WaitForTextInRow(22, "Enter SysOp's last name", timeout, where)) return false;
  term.Send(keys::kDown);
  if (!term.WaitForTextInRow(22, "Enter Bulletin Board name", timeout, where)) return false;
  term.Send(keys::kEnter);
  std::string keys;
  for (int i = 0; i < 41; ++i) keys += keys::kBackspace;
  term.Send(keys + name + std::string(keys::kEnter));
  if (!term.WaitForTextInRow(22, "Upload toggle switch", timeout, where)) return false;
  term.Send(keys::kEscape);
  return WaitForMainScreen(term, timeout, where);
}

// Waits for the fatal report with message, answers its key and gives the
// exit status (-1 when the program did not end so).
inline int FatalEnd(PtyHarness& term, const std::string& message,
                    std::source_location where = std::source_location::current()) {
  SCOPED_TRACE(::testing::Message() << "from line " << where.line());
  if (!term.WaitUntil(
          [&] { return ScreenText(term).find(message + " in module ") != std::string::npos; },
          "the report \"" + message + "\"", kDefaultTimeout, where)) {
    return -1;
  }
  if (!term.WaitUntil(
          [&] {
            return ScreenText(term).find("Hit any key to return to system") != std::string::npos;
          },
          "the key prompt of the report", kDefaultTimeout, where)) {
    return -1;
  }
  // Keys typed before the report's pause ends are dropped: keep pressing
  // one until the program goes.
  for (int i = 0; i < 40 && term.Running(); ++i) {
    term.Send(" ");
    term.Pump(std::chrono::milliseconds(250));
  }
  const std::optional<int> status = term.WaitForExit(kDefaultTimeout, where);
  ExpectTerminalRestored(term, where);
  return status.value_or(-1);
}

// A file as a refused write must leave it: its bytes, its permission bits
// and its modification and change times (a reservation of disk space moves
// both, as a write does).
struct FileState {
  std::string bytes;
  unsigned mode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

inline void PrintTo(const FileState& f, std::ostream* os) {
  *os << f.bytes.size() << " bytes, mode " << std::oct << f.mode << std::dec << ", mtime "
      << f.modified_ns << " ns, ctime " << f.changed_ns << " ns";
}

inline std::int64_t Nanoseconds(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Every file of the directory by name, each as it is now.
inline std::map<std::string, FileState> FileStatesIn(const std::string& dir) {
  std::map<std::string, FileState> states;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    states[entry.path().filename().string()] = {std::string(std::istreambuf_iterator<char>(in), {}),
                                                static_cast<unsigned>(st.st_mode),
                                                Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  }
  return states;
}

// Gives every file of the directory an old modification time, and lets the
// clock of the file times move on, so that a change of either time after
// this shows.
inline void AgeFilesIn(const std::string& dir) {
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW);
  }
  // The file times come from a clock that moves once a scheduler tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// The program run as user and group nobody when the test runs as root (who
// may write any file); as itself otherwise.
inline std::vector<std::string> Unprivileged() {
  if (::geteuid() != 0) return {DACFG_BINARY};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", DACFG_BINARY};
}

// A memory file system (tmpfs) mounted at path for the test's life. Mounting
// needs root with CAP_SYS_ADMIN; where it is not allowed, ok() is false and
// why() says so.
class Mount {
 public:
  Mount(std::string path, const std::string& options) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
      options_ = options;
    } else {
      why_ = std::string(
                 "mounting a memory file system is not allowed here (needs root and "
                 "CAP_SYS_ADMIN): ") +
             std::strerror(errno);
    }
  }
  ~Mount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool MakeReadOnly() {
    if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0) {
      return true;
    }
    why_ = std::string("remounting read-only: ") + std::strerror(errno);
    return false;
  }

 private:
  std::string path_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace dacfg::e2e
