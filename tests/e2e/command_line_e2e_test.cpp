// The command line: --help and --version answer on standard output, any
// other argument is a usage error on standard error; none of them takes over
// the terminal or leaves a file behind, with or without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"

#ifndef DACFG_BINARY
#define DACFG_BINARY "dacfg"
#endif
#ifndef DACFG_VERSION
#error "DACFG_VERSION must be defined by the build"
#endif

namespace dacfg::e2e {
namespace {

constexpr std::string_view kUsageStart = "Usage: dacfg [--help | --version]\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with standard input from /dev/null and its output into
// two pipes: no terminal anywhere.
Outcome RunWithoutTerminal(const std::vector<std::string>& arguments, const std::string& cwd) {
  Outcome outcome;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return outcome;
  }
  std::vector<std::string> args = {DACFG_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string term = "TERM=xterm-256color";
  std::string lang = "LANG=C.UTF-8";
  std::array<char*, 3> envp = {term.data(), lang.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(err_pipe[1], 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    ::setsid();  // no controlling terminal either
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return outcome;
  }
  std::array<pollfd, 2> fds = {pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks = {&outcome.out, &outcome.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(fds.data(), fds.size(), 10000) <= 0) {
      ADD_FAILURE() << "the program's output did not end within 10 s";
      ::kill(pid, SIGKILL);
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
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
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(CommandLineE2eTest, HelpPrintsTheUsageOnStandardOutput) {
  TempDir dir;
  const Outcome o = RunWithoutTerminal({"--help"}, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.substr(0, kUsageStart.size()), kUsageStart);
  EXPECT_NE(o.out.find("--version"), std::string::npos);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

TEST(CommandLineE2eTest, VersionPrintsTheBuildsVersion) {
  TempDir dir;
  const Outcome o = RunWithoutTerminal({"--version"}, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("dacfg ") + DACFG_VERSION + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
}

TEST(CommandLineE2eTest, AnyOtherArgumentIsAUsageErrorOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {"-h"},          {"-V"}, {"--bogus"},         {"config"},
      {"--"},          {""},   {"--help", "extra"}, {"--help", "--version"},
      {"--version=2"}, {"-"},  {"--version", "--"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    TempDir dir;
    const Outcome o = RunWithoutTerminal(args, dir.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("dacfg: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(kUsageStart), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(CommandLineE2eTest, ABadArgumentIsNamedWithoutItsControlBytes) {
  TempDir dir;
  const Outcome o = RunWithoutTerminal({"\x1b]0;owned\x07\x1b[2J"}, dir.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("'\\x1B]0;owned\\x07\\x1B[2J'"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.err.find('\x07'), std::string::npos);
}

// On a terminal the answer is plain text: no sequence that would take the
// terminal over, and the terminal's modes are left as they were.
TEST(CommandLineE2eTest, OnATerminalTheOptionsAnswerWithoutTakingItOver) {
  struct Case {
    std::string argument;
    int status;
    std::string first_row;
  };
  const std::vector<Case> cases = {
      {"--help", 0, std::string(kUsageStart.substr(0, kUsageStart.size() - 1))},
      {"--version", 0, std::string("dacfg ") + DACFG_VERSION},
      {"--bogus", 2, "dacfg: unknown argument '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    PtyHarness term;
    ASSERT_TRUE(term.Start({.argv = {DACFG_BINARY, c.argument}, .cwd = dir.path()}));
    EXPECT_EQ(term.WaitForExit(), c.status);
    EXPECT_EQ(term.RowText(1).substr(0, c.first_row.size()), c.first_row);
    EXPECT_EQ(term.RawOutput().find('\x1b'), std::string::npos) << term.ScreenDump();
    EXPECT_FALSE(term.CursorEverHidden());
    EXPECT_EQ(term.ModesNow().c_lflag, term.ModesAtStart().c_lflag);
    EXPECT_EQ(term.ModesNow().c_iflag, term.ModesAtStart().c_iflag);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

// With a terminal on standard input and error, --help still goes to standard
// output and a usage error to standard error only.
TEST(CommandLineE2eTest, OnATerminalTheStreamsStaySeparate) {
  TempDir out_dir;
  const std::string out_file = out_dir.File("out");
  for (const std::string argument : {"--help", "--bogus"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    PtyHarness term;
    ASSERT_TRUE(
        term.Start({.argv = {DACFG_BINARY, argument}, .cwd = dir.path(), .stdout_file = out_file}));
    const bool help = argument == "--help";
    EXPECT_EQ(term.WaitForExit(), help ? 0 : 2);
    const std::string out = ReadFile(out_file).value_or("<missing>");
    if (help) {
      EXPECT_EQ(out.substr(0, kUsageStart.size()), kUsageStart);
      EXPECT_EQ(term.RowText(1).find_first_not_of(' '), std::string::npos);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_NE(term.RawOutput().find("Usage: dacfg"), std::string::npos);
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace dacfg::e2e
