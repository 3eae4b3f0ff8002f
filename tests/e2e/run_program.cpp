// SPDX-License-Identifier: MIT
#include "e2e/run_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dacfg::e2e {

// Forks a child whose standard streams are pipes, or /dev/null for absent input, and replaces it
// with the program. The parent then feeds input and collects both outputs in one poll loop until
// each output reaches end of file, and only then reaps the child for its status. A pipe or fork
// failure is reported to the test and returns the Outcome with status still -1.
Outcome RunWithoutTerminal(const std::vector<std::string>& arguments, const std::string& cwd,
                           const std::optional<std::string>& input) {
  Outcome outcome;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2];
  int err_pipe[2];
  if ((input && ::pipe2(in_pipe, O_CLOEXEC) != 0) || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return outcome;
  }
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  // Taken only once env is complete: a later push_back could move the strings and leave these
  // pointers dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A program that ends without reading all of its input must not end the
  // test with SIGPIPE; the program itself gets the default back.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // The copies dup2 makes on 0, 1 and 2 lose O_CLOEXEC and survive execve, while the original
    // pipe ends close there.
    const int in = input ? in_pipe[0] : ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    ::setsid();  // no controlling terminal either
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent must drop its copies of the child's ends, or the reads below would never see end of
  // file.
  if (input) ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return outcome;
  }
  // The input is written as the program reads it, beside its output, so
  // that neither side waits on a full pipe.
  std::size_t written = 0;
  std::array<pollfd, 3> fds = {pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0},
                               pollfd{input ? in_pipe[1] : -1, POLLOUT, 0}};
  if (input && input->empty()) {
    ::close(in_pipe[1]);
    fds[2].fd = -1;
  }
  // Sinks share their index with the first two entries of fds. Only these outputs are counted, so
  // unread input does not keep the loop going.
  std::array<std::string*, 2> sinks = {&outcome.out, &outcome.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(fds.data(), fds.size(), 10000) <= 0) {
      ADD_FAILURE() << "the program's output did not end within 10 s";
      ::kill(pid, SIGKILL);
      break;
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = (fds[2].revents & POLLOUT) != 0
                            ? ::write(fds[2].fd, input->data() + written, input->size() - written)
                            : -1;
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing the pipe is what tells the program its input has ended. A failed write, such as
      // EPIPE, also ends feeding, but output is still collected.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input->size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// Subdirectories are listed by name but not entered. Sorting is needed because directory_iterator
// promises no order.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dacfg::e2e
