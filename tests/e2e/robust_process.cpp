// SPDX-License-Identifier: MIT
// Started with DACFG_ROBUST_LAUNCH set, the end-to-end test binary is the
// job-control parent of the program (see robust_process.hpp) and nothing else.
#include "e2e/robust_process.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace dacfg::e2e::robust {
namespace {

int RunAsJobControlParent(const char* program, const char* pid_file) {
  // Outlive a hang-up, to report what became of the program.
  ::signal(SIGHUP, SIG_IGN);
  const pid_t child = ::fork();
  if (child < 0) return 126;
  if (child == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::unsetenv(kLaunchVariable);
    ::unsetenv(kPidFileVariable);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(child, child);
  if (pid_file != nullptr) {
    const std::string partial = std::string(pid_file) + ".part";
    if (FILE* f = std::fopen(partial.c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(child));
      std::fclose(f);
      std::rename(partial.c_str(), pid_file);
    }
  }
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WUNTRACED | WCONTINUED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 125;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 200 + WTERMSIG(status);  // not a status the program uses
  }
}

[[maybe_unused]] const bool kRunsAsJobControlParent = [] {
  const char* program = std::getenv(kLaunchVariable);
  if (program == nullptr) return false;
  std::_Exit(RunAsJobControlParent(program, std::getenv(kPidFileVariable)));
}();

}  // namespace
}  // namespace dacfg::e2e::robust
