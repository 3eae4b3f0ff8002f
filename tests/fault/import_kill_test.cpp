// SPDX-License-Identifier: MIT
// SIGKILL at random moments during `dacfg-tool import --replace` of a
// document of 255 nodes over files of 255 other nodes (and a tail past node
// 255 that the replace cuts): afterwards every record is old or new, the
// cut comes only after every record is new, and running the same import
// again gives exactly the document's files.
//
// DACFG_KILL_RUNS sets the kills per shard (4 shards, 50 each by default),
// DACFG_KILL_SEED the seed, which is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "e2e/run_tool.hpp"
#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr int kNodes = 255;
constexpr std::size_t kRecord = 294;
const std::string kTail(100, 'g');  // bytes past node 255: the replace cuts them

std::string OldNode(int n) {
  return NodeRecord("C:\\OLD" + std::to_string(n), "old x " + std::to_string(n));
}
std::string NewNode(int n) {
  return NodeRecord("C:\\NEW" + std::to_string(n), "new x " + std::to_string(n));
}
const std::string kOldSite = SiteRecordBytes("Old BBS");
const std::string kNewSite = SiteRecordBytes("New BBS", "Nia", "Vell", "NO");

std::string NodeFile(std::string (*node)(int)) {
  std::string file;
  for (int n = 1; n <= kNodes; ++n) file += node(n);
  return file;
}

std::string Document() {
  std::string doc =
      R"({"site": {"bbs_name": "New BBS", "sysop_first_name": "Nia", "sysop_last_name": "Vell", )"
      R"("upload_toggle": "NO"}, "nodes": [)";
  for (int n = 1; n <= kNodes; ++n) {
    const std::string k = std::to_string(n);
    if (n > 1) doc += ", ";
    doc += R"({"node": )" + k + R"(, "drop_file": "C:\\NEW)" + k + R"(", "xmodem_send": "new x )" +
           k +
           R"(", "ymodem_send": "", "zmodem_send": "", "xmodem_receive": "", )"
           R"("ymodem_receive": "", "zmodem_receive": ""})";
  }
  return doc + "]}\n";
}

// The import, started and killed after `delay` (never, when negative);
// true when it ran to its end with status 0.
bool Import(const std::string& dir, const std::string& document, microseconds delay,
            int* signal_out = nullptr) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execl(DACFG_TOOL_BINARY, DACFG_TOOL_BINARY, "import", "--replace", document.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return false;
  if (delay.count() >= 0) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (signal_out != nullptr) *signal_out = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Seen {
  bool ok = true;
  std::string why;
  int new_records = 0;  // nodes and site
};

// Every record old or new, and the cut only after every record is new.
Seen Check(const std::string& site, const std::string& nodes) {
  Seen s;
  if (site == kNewSite) {
    ++s.new_records;
  } else if (site != kOldSite) {
    return {false, "DA.CFG is neither old nor new", 0};
  }
  const bool cut = nodes.size() == kNodes * kRecord;
  if (!cut && nodes.size() != kNodes * kRecord + kTail.size()) {
    return {false, "Node.cfg has " + std::to_string(nodes.size()) + " bytes", 0};
  }
  if (!cut && nodes.substr(kNodes * kRecord) != kTail) return {false, "the tail changed", 0};
  for (int n = 1; n <= kNodes; ++n) {
    const std::string record = nodes.substr(static_cast<std::size_t>(n - 1) * kRecord, kRecord);
    if (record == NewNode(n)) {
      ++s.new_records;
    } else if (record != OldNode(n)) {
      return {false, "node " + std::to_string(n) + " is torn", 0};
    }
  }
  if (cut && s.new_records != kNodes + 1) return {false, "cut before every record was new", 0};
  return s;
}

class KillDuringImport : public ::testing::TestWithParam<int> {};

TEST_P(KillDuringImport, EveryRecordIsOldOrNewAndARerunCompletesIt) {
  TempDir docs;
  const std::string document = docs.File("door.json");
  WriteFile(document, Document());
  const std::string old_nodes = NodeFile(OldNode) + kTail;
  const std::string new_nodes = NodeFile(NewNode);

  // One import to its end: how long it takes, and that it gives the files.
  Clock::duration whole{};
  {
    TempDir dir;
    WriteFile(dir.File("DA.CFG"), kOldSite);
    WriteFile(dir.File("Node.cfg"), old_nodes);
    const auto start = Clock::now();
    ASSERT_TRUE(Import(dir.path(), document, microseconds(-1)));
    whole = Clock::now() - start;
    ASSERT_EQ(ReadFile(dir.File("DA.CFG")), kNewSite);
    ASSERT_EQ(ReadFile(dir.File("Node.cfg")), new_nodes);
    ASSERT_EQ(ReadFile(dir.File("Node.cfg.bak")), old_nodes);
  }
  const auto span = std::chrono::duration_cast<microseconds>(whole * 12 / 10);

  const std::uint32_t seed = Seed(200 + GetParam());
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> moment(0, span.count());
  const int runs = RunsPerShard(50);
  int none = 0, part = 0, all = 0, finished = 0;
  for (int run = 0; run < runs; ++run) {
    const microseconds delay(moment(random));
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << ", kill " << run << " after " << delay.count() << " us");
    TempDir dir;
    WriteFile(dir.File("DA.CFG"), kOldSite);
    WriteFile(dir.File("Node.cfg"), old_nodes);
    int signal = 0;
    const bool ended = Import(dir.path(), document, delay, &signal);
    ASSERT_TRUE(ended || signal == SIGKILL) << "the import failed on its own";
    finished += ended ? 1 : 0;
    const Seen seen = Check(ReadFile(dir.File("DA.CFG")).value_or(""),
                            ReadFile(dir.File("Node.cfg")).value_or(""));
    ASSERT_TRUE(seen.ok) << seen.why;
    // A backup is whole or not there.
    if (const auto bak = ReadFile(dir.File("Node.cfg.bak"))) {
      ASSERT_EQ(*bak, old_nodes);
    }
    if (const auto bak = ReadFile(dir.File("DA.CFG.bak"))) {
      ASSERT_EQ(*bak, kOldSite);
    }
    (seen.new_records == 0 ? none : seen.new_records == kNodes + 1 ? all : part) += 1;

    ASSERT_TRUE(Import(dir.path(), document, microseconds(-1))) << "the re-run";
    ASSERT_EQ(ReadFile(dir.File("DA.CFG")), kNewSite);
    ASSERT_EQ(ReadFile(dir.File("Node.cfg")), new_nodes) << "the re-run completes it";
  }
  std::cout << "kills during import --replace of " << kNodes << " nodes (seed " << seed
            << "): " << runs << " runs, a whole import "
            << std::chrono::duration_cast<microseconds>(whole).count() << " us; killed before any "
            << "record was new " << none << ", part way " << part << ", after every record " << all
            << " (" << finished << " ran to the end); every record old or new, every re-run "
            << "complete\n";
}

INSTANTIATE_TEST_SUITE_P(Fault, KillDuringImport, ::testing::Range(0, 4));

}  // namespace
}  // namespace dacfg::e2e
