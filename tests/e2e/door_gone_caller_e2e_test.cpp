// SPDX-License-Identifier: MIT
// A caller who typed, closed the connection and never read a byte: the
// door's first write fails, and the keys waiting on its input are taken all
// the same, before the first screen and without an answer to the size
// question. Everything is in place before the door starts: the keys, the
// closed caller end, and (on TCP) the reset that makes the door's output
// fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_harness.hpp"
#include "e2e/pty_harness.hpp"

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The door on the given descriptors, standard error to a file.
class GoneCallerDoor : public ChildHarness {
 public:
  ~GoneCallerDoor() override { Kill(); }

  bool Start(const std::string& cwd, int input, int output, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {DACFG_BINARY, "--door", "--no-syslog", "--trusted-caller"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = cwd + "/stderr";
    return Spawn(
        argv, {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, cwd,
        [&] {
          const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          return e >= 0 && ::dup2(input, 0) == 0 && ::dup2(output, 1) == 1 && ::dup2(e, 2) == 2;
        },
        std::source_location::current());
  }

  // The exit status; -1, with a failure, when the door still runs at the
  // deadline.
  int WaitForExit() {
    const auto deadline = Clock::now() + kDefaultTimeout;
    while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    if (Running()) {
      ADD_FAILURE() << "the door still runs";
      return -1;
    }
    return exit_code_;
  }

 private:
  bool ReadOnce(milliseconds wait) override {
    std::this_thread::sleep_for(wait);  // nothing to read: the caller is gone
    return false;
  }
  std::string FailureDump() const override { return "(the caller reads nothing)"; }
};

// The program's end and the caller's end of a connection.
struct Ends {
  int program = -1;
  int caller = -1;
};

// What the keys leave in the directory, and the status, when the caller
// stays and reads: the door on a pipe of the keys, writing to /dev/null.
struct DoorOutcome {
  int status = -1;
  std::optional<std::string> site;
  std::optional<std::string> nodes;
};

DoorOutcome RunDoor(const std::string& keys, const std::string& kind,
                    const std::vector<std::string>& args = {}) {
  TempDir dir;
  int in[2];
  if (::pipe(in) != 0) return {};
  int out[2] = {-1, -1};
  Ends ends;
  ends.program = in[0];
  bool made = true;
  if (kind == "caller stays") {
    out[1] = ::open("/dev/null", O_WRONLY);
  } else if (kind == "pipes") {
    made = ::pipe(out) == 0 && ::close(out[0]) == 0;  // nobody reads the output
  } else if (kind == "socket pair") {
    int pair[2];
    made = ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
    ends = {pair[0], pair[1]};
  } else {  // TCP on the loopback address, reset by the caller
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    made = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           ::listen(listener, 1) == 0 &&
           ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ends.caller = ::socket(AF_INET, SOCK_STREAM, 0);
    made = made &&
           ::connect(ends.caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           (ends.program = ::accept(listener, nullptr, nullptr)) >= 0;
    ::close(listener);
  }
  EXPECT_TRUE(made) << kind;
  if (ends.caller >= 0) {
    // The keys in one write, then the caller closes without reading.
    EXPECT_EQ(::send(ends.caller, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
    if (kind == "tcp") {
      const linger reset{1, 0};  // closed with a reset: the program's writes fail
      ::setsockopt(ends.caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(ends.caller);
    if (kind == "tcp") {
      // The reset is there before the program starts.
      pollfd p{ends.program, POLLOUT, 0};
      EXPECT_EQ(::poll(&p, 1, static_cast<int>(kDefaultTimeout.count())), 1);
      EXPECT_NE(p.revents & (POLLERR | POLLHUP), 0) << "the reset arrived";
    }
    ::close(in[0]);
    ::close(in[1]);
    out[1] = ends.program;
  } else {
    EXPECT_EQ(::write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(in[1]);
  }
  DoorOutcome outcome;
  {
    GoneCallerDoor door;
    if (made && door.Start(dir.path(), ends.program, out[1], args)) {
      outcome.status = door.WaitForExit();
    }
  }
  ::close(ends.program);
  if (out[1] != ends.program) ::close(out[1]);
  outcome.site = ReadFile(dir.File("DA.CFG"));
  outcome.nodes = ReadFile(dir.File("Node.cfg"));
  const std::optional<std::string> err = ReadFile(dir.File("stderr"));
  EXPECT_EQ(err, "dacfg: door entry: let in: --trusted-caller\n") << "only the entry line";
  return outcome;
}

struct GoneCase {
  const char* name;
  std::string keys;
  int status;
  std::string stored;  // in DA.CFG or Node.cfg afterwards
};

const GoneCase kCases[] = {
    // Site Info, the SysOp's first name typed and entered, and on to Y at
    // the save question; each Enter as a telnet client sends it.
    {"Y to the save question saves", "\r\n\r\nZed\r\n222\r\nK\r\nY", 0, std::string("\3\0Zed", 5)},
    // Node Setup, the drop file's name typed and entered; the hang-up then.
    {"a field typed and entered is stored", "\x1b[C\r\rc:\\door.sys\r", 129,
     std::string("\v\0C:\\DOOR.SYS", 13)},
};

class DoorGoneCallerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DoorGoneCallerTest, KeysSentBeforeTheCallerWentAreTaken) {
  const std::string kind = GetParam();
  for (const GoneCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const DoorOutcome stayed = RunDoor(c.keys, "caller stays");
    ASSERT_EQ(stayed.status, c.status);
    ASSERT_NE((stayed.site.value_or("") + stayed.nodes.value_or("")).find(c.stored),
              std::string::npos);
    const DoorOutcome gone = RunDoor(c.keys, kind);
    EXPECT_EQ(gone.status, c.status);
    EXPECT_EQ(gone.site, stayed.site);
    EXPECT_EQ(gone.nodes, stayed.nodes);
    if (kind == "tcp") {  // the same over telnet, its options the first write
      const DoorOutcome telnet = RunDoor(c.keys, kind, {"--telnet"});
      EXPECT_EQ(telnet.status, c.status);
      EXPECT_EQ(telnet.site, stayed.site);
      EXPECT_EQ(telnet.nodes, stayed.nodes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, DoorGoneCallerTest,
                         ::testing::Values("socket pair", "tcp", "pipes"),
                         [](const auto& test_info) {
                           const std::string name = test_info.param;
                           return name == "socket pair" ? std::string("SocketPair")
                                  : name == "tcp"       ? std::string("Tcp")
                                                        : std::string("Pipes");
                         });

}  // namespace
}  // namespace dacfg::e2e
