// SPDX-License-Identifier: MIT
#include "e2e/child_harness.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dacfg::e2e {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

int Utf8Length(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    // UTF-8 continuation bytes have 10 as their top bits, so masking with C0 gives 80 and leaves
    // them out: é is C3 A9, of which only C3 counts.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void FailOnSanitizerReport(std::string_view output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: "}) {
    const std::size_t at = output.find(mark);
    if (at != std::string_view::npos) {
      // At most 8000 bytes, starting up to 200 before the mark: a mark at 1000 shows from 800, one
      // at 50 from 0.
      ADD_FAILURE() << "sanitizer report in the program's output:\n"
                    << output.substr(at < 200 ? 0 : at - 200, 8000);
      return;
    }
  }
}

// Safe to do from the base destructor, since neither Kill nor Reap calls a virtual method.
ChildHarness::~ChildHarness() { Kill(); }

bool ChildHarness::Spawn(std::vector<std::string> args, std::vector<std::string> env,
                         const std::string& cwd, const std::function<bool()>& in_child,
                         std::source_location where) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A sanitizer build of the program takes the same options as the tests.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    const std::string prefix = std::string(name) + "=";
    const bool given = std::any_of(env.begin(), env.end(),
                                   [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (value != nullptr && !given) env.push_back(prefix + value);
  }
  // Taken only after the last push_back, which may move the strings and leave earlier pointers
  // dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "fork: " << std::strerror(errno);
    return false;
  }
  // Each path through this block ends in execve or _exit, so the child never returns into the
  // test's code or runs its destructors.
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // The directory changes before execve, which does no PATH search, so a relative args[0] is
    // looked up from cwd.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (!in_child()) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    static const char kFailed[] = "harness: execve failed\n";
    (void)!::write(2, kFailed, sizeof kFailed - 1);
    ::_exit(127);
  }
  return true;
}

void ChildHarness::Kill() {
  // Once the child is reaped its pid may belong to another process, so exited_ guards each kill.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
}

void ChildHarness::Signal(int signal) const {
  if (pid_ > 0 && !exited_) ::kill(pid_, signal);
}

void ChildHarness::Reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // 0 means still running (WNOHANG) and -1 an error; both leave the recorded state alone.
  if (r != pid_) return;
  exited_ = true;
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) term_signal_ = WTERMSIG(status);
}

bool ChildHarness::Running() {
  Reap(false);
  return pid_ > 0 && !exited_;
}

void ChildHarness::Pump(milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // Pump(50) on a silent program waits about 20, 20 and 10 ms; a rest under 1 ms counts as 0 and
    // ends the loop.
    ReadOnce(std::min(left, milliseconds(20)));
  }
}

bool ChildHarness::Settle(milliseconds quiet, milliseconds timeout, std::source_location where) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Each successful read starts the quiet time anew. The deadline is checked only between reads,
    // so the last one can overrun it.
    if (!ReadOnce(quiet)) return true;
  }
  ADD_FAILURE_AT(where.file_name(), where.line())
      << "the program never went quiet for " << quiet.count() << " ms within " << timeout.count()
      << " ms\n"
      << FailureDump();
  return false;
}

}  // namespace dacfg::e2e
