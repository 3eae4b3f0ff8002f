// SPDX-License-Identifier: MIT
#include "door/entry_log.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace dacfg {
namespace {

TEST(EntryLog, ALineNamesNodeRecordLevelNamesAndOutcome) {
  DropFile caller;
  caller.node = 3;
  caller.record = 7;
  caller.security_level = 10;
  caller.real_name = "Mallory Evil";
  caller.alias = "Ada Lovelace";
  EXPECT_EQ(EntryLine(&caller, "refused: not the SysOp"),
            "door entry: node 3, record 7, level 10, real name \"Mallory Evil\", alias \"Ada "
            "Lovelace\": refused: not the SysOp");
  caller.node.reset();
  caller.record.reset();
  EXPECT_EQ(EntryLine(&caller, "x"),
            "door entry: node -, record -, level 10, real name \"Mallory Evil\", alias \"Ada "
            "Lovelace\": x");
  EXPECT_EQ(EntryLine(nullptr, "let in: --trusted-caller"), "door entry: let in: --trusted-caller");
}

TEST(EntryLog, ANameCanNeitherForgeALineNorRunOn) {
  const struct {
    std::string name;
    std::string logged;
  } cases[] = {
      {"Ada Lovelace", "\"Ada Lovelace\""},
      {"a\nb\r", "\"a\\x0Ab\\x0D\""},
      {"x\", alias \"y", "\"x\\x22, alias \\x22y\""},
      {"back\\x0A", "\"back\\x5Cx0A\""},
      {"\x1b[2J\x9b", "\"\\x1B[2J\\x9B\""},
      // Every byte of 128 or more, so that no character can turn the line
      // around, break it or hide: U+202E, U+2028, U+2029, U+200B.
      {"Zo\xc3\xab", "\"Zo\\xC3\\xAB\""},
      {"Eve\xe2\x80\xae, alias \"x", "\"Eve\\xE2\\x80\\xAE, alias \\x22x\""},
      {"a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c\xe2\x80\x8b",
       "\"a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c\\xE2\\x80\\x8B\""},
      {"Bj\x94rn \xff\x7f", "\"Bj\\x94rn \\xFF\\x7F\""},  // code page 437, DEL
      // A backslash is escaped too: what looks like an escape in a name is
      // none in the log.
      {"\\xE2\\x80\\xAE", "\"\\x5CxE2\\x5Cx80\\x5CxAE\""},
      // The cut is of the name's bytes, before they are escaped: an escape
      // is never cut in two.
      {std::string(kLoggedNameLimit - 1, 'a') + "\xe2\x80\xae",
       "\"" + std::string(kLoggedNameLimit - 1, 'a') + "\\xE2\"..."},
      {std::string(kLoggedNameLimit - 1, 'a') + "\\x41",
       "\"" + std::string(kLoggedNameLimit - 1, 'a') + "\\x5C\"..."},
      {std::string(kLoggedNameLimit, 'a'), "\"" + std::string(kLoggedNameLimit, 'a') + "\""},
      {std::string(kLoggedNameLimit + 200, 'a'),
       "\"" + std::string(kLoggedNameLimit, 'a') + "\"..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoggedName(c.name), c.logged) << c.logged;
  }
}

// syslog(3) writes to the socket /dev/log. A child in a mount namespace of
// its own puts a socket of its own there, logs one entry and one refusal,
// and hands back what the socket got.
std::string LoggedThroughFakeSyslog(pid_t* logger) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const auto answer = [&](const std::string& text) {
      (void)!write(pipe_fds[1], text.data(), text.size());
      _exit(0);
    };
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("fake", "/dev", "tmpfs", 0, nullptr) != 0) {
      answer("SKIP");
    }
    const int sock = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) answer("no bind");
    {
      const std::unique_ptr<EntryLog> log = SystemEntryLog();
      log->Write(false, "door entry: let in");
      log->Write(true, "door entry: refused");
    }
    std::string got;
    char buffer[1024];
    for (int i = 0; i < 2; ++i) {
      const ssize_t n = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n)).push_back('\n');
    }
    answer(got);
  }
  *logger = child;
  close(pipe_fds[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return got;
}

TEST(EntryLog, SyslogGetsAuthprivNoticesAndWarnings) {
  pid_t logger = 0;
  const std::string got = LoggedThroughFakeSyslog(&logger);
  if (got == "SKIP") GTEST_SKIP() << "no mount namespace here (needs CAP_SYS_ADMIN)";
  const std::string notice = "<" + std::to_string(LOG_AUTHPRIV | LOG_NOTICE) + ">";
  const std::string warning = "<" + std::to_string(LOG_AUTHPRIV | LOG_WARNING) + ">";
  const std::size_t first = got.find('\n');
  ASSERT_NE(first, std::string::npos) << got;
  const std::string entry = got.substr(0, first);
  const std::string refusal = got.substr(first + 1);
  EXPECT_EQ(entry.rfind(notice, 0), 0u) << entry;
  EXPECT_NE(entry.find(" dacfg[" + std::to_string(logger) + "]: door entry: let in"),
            std::string::npos)
      << entry;
  EXPECT_EQ(refusal.rfind(warning, 0), 0u) << refusal;
  EXPECT_NE(refusal.find("]: door entry: refused"), std::string::npos) << refusal;
}

}  // namespace
}  // namespace dacfg
