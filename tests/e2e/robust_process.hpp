// SPDX-License-Identifier: MIT
// Processes as the robustness tests watch them: their state and processor
// time, the job-control parent that runs the program as a shell would, and
// a pseudo-terminal whose master side a test can close.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/robust_screens.hpp"
#include "e2e/started_program.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif

namespace dacfg::e2e::robust {

// ---------------------------------------------------------------------------
// A job-control parent for the program.
//
// Run as the session leader of a pseudo-terminal, the program's process group
// is orphaned, and the kernel silently drops a stop signal (SIGTSTP, or a
// Ctrl+Z turned into one) sent to it. A shell runs the program in a process
// group of its own, in the foreground, with the shell as its parent in the
// same session. This test binary plays that shell when started with
// DACFG_ROBUST_LAUNCH set: it starts the program so, writes the program's
// process id to DACFG_ROBUST_PIDFILE and ends with the program's status.

inline constexpr const char* kLaunchVariable = "DACFG_ROBUST_LAUNCH";
inline constexpr const char* kPidFileVariable = "DACFG_ROBUST_PIDFILE";

inline std::string ThisExecutable() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// ---------------------------------------------------------------------------
// Processes.

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), '?' when
// the process is gone.
inline char ProcessState(pid_t pid) {
  const auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return '?';
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return '?';
  return (*stat)[close + 2];
}

inline bool ProcessGone(pid_t pid) {
  const char s = ProcessState(pid);
  return s == '?' || s == 'Z' || s == 'X';
}

// Processor time (user + system) of a process in clock ticks.
inline long CpuTicks(pid_t pid) {
  const auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return -1;
  std::istringstream in(stat->substr(stat->rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields after the name start at field 3 (state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The child of this test process that runs `name`, 0 if none.
inline pid_t ChildNamed(const std::string& name) {
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = ReadFile(entry.path().string() + "/stat");
    if (!stat) continue;
    const std::size_t open = stat->find('(');
    const std::size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat->substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(stat->substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == me && state != "Z") return static_cast<pid_t>(std::stoi(pid));
  }
  return 0;
}

// Waits for the job-control parent to name the program's process.
inline pid_t WaitForPidFile(const std::string& path) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (Clock::now() < deadline) {
    if (const auto text = ReadFile(path); text && !text->empty()) return std::stoi(*text);
    std::this_thread::sleep_for(milliseconds(10));
  }
  ADD_FAILURE() << "the job-control parent never named the program's process";
  return 0;
}

// Kills a process at the end of a test unless it has ended by then.
struct KillAtEnd {
  pid_t pid = 0;
  ~KillAtEnd() {
    if (pid > 0 && !ProcessGone(pid)) ::kill(pid, SIGKILL);
  }
};

// The program under a job-control parent, as a shell runs it.
struct Job {
  StartedProgram term;
  pid_t pid = 0;
  KillAtEnd guard;

  bool Start(std::source_location where = std::source_location::current()) {
    std::vector<std::string> env = Env("xterm-256color", true);
    env.push_back(std::string(kLaunchVariable) + "=" + DACFG_BINARY);
    env.push_back(std::string(kPidFileVariable) + "=" + term.File("pid"));
    if (!term.Start({.argv = {ThisExecutable()}, .env = env}, {}, where)) return false;
    pid = WaitForPidFile(term.File("pid"));
    guard.pid = pid;
    return pid > 0 && WaitForMainScreen(term, kDefaultTimeout, where);
  }
};

inline bool WaitForState(pid_t pid, bool stopped, milliseconds timeout = milliseconds(5000)) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if ((ProcessState(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

// A pseudo-terminal of its own whose master side a test can close.
class BarePty {
 public:
  ~BarePty() {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  void Drain() {
    char buffer[4096];
    while (master_ >= 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      raw_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) {
        Drain();
        continue;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads the output until pred() holds.
  bool WaitFor(const std::function<bool()>& pred, milliseconds timeout = kDefaultTimeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      Drain();
      if (pred()) return true;
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return false;
  }

  void CloseMaster() {
    ::close(master_);
    master_ = -1;
  }

  // The exit status of the direct child once it ended within timeout.
  std::optional<int> WaitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 200 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return std::nullopt;
  }

  pid_t pid() const { return pid_; }
  const std::string& raw() const { return raw_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string raw_;
};

}  // namespace dacfg::e2e::robust
