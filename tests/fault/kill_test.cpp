// SPDX-License-Identifier: MIT
// SIGKILL at random moments: in a burst of node edits typed at once, and
// around the save of the site record. Afterwards every record is whole: the
// old one or one that the program wrote, never a mixture, and no edit is
// lost before a later one.
//
// The number of kills and the seed come from DACFG_KILL_RUNS (per shard) and
// DACFG_KILL_SEED; the seed is printed so a failure can be repeated.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "fault/fault_support.hpp"

namespace dacfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kNodes = 20;
constexpr int kShards = 5;

std::string Old(int n) {
  return NodeRecord("C:\\OLD" + std::to_string(n), "old " + std::to_string(n));
}
std::string Half(int n) {
  return NodeRecord("C:\\NEW" + std::to_string(n), "old " + std::to_string(n));
}
std::string New(int n) {
  return NodeRecord("C:\\NEW" + std::to_string(n), "dsz new " + std::to_string(n));
}

std::string OldNodeFile() {
  std::string file;
  for (int n = 1; n <= kNodes; ++n) file += Old(n);
  return file;
}

// Both edits of every node, then on to the next node.
std::string Burst() {
  std::string keys;
  for (int n = 1; n <= kNodes; ++n) {
    keys += ReplaceField("c:\\new" + std::to_string(n));
    keys += ReplaceField("dsz new " + std::to_string(n));
    keys += "6";
  }
  return keys;
}

// How far the burst got: the number of writes it made, as the records
// show them. -1 when a record is neither of its three states or when the
// states do not follow the order of the burst.
int WritesSeen(const std::string& file) {
  if (file.size() != static_cast<std::size_t>(kNodes) * 294) return -1;
  int writes = 0;
  bool behind = false;  // a node before this one was not finished
  for (int n = 1; n <= kNodes; ++n) {
    const std::string record = file.substr(static_cast<std::size_t>(n - 1) * 294, 294);
    const int state = record == Old(n) ? 0 : record == Half(n) ? 1 : record == New(n) ? 2 : -1;
    if (state < 0) return -1;
    if (behind && state != 0) return -1;
    if (state < 2) behind = true;
    writes += state;
  }
  return writes;
}

bool StartAtNodeSetup(StartedProgram& term) {
  const std::vector<FileBytes> files = {{"DA.CFG", SiteRecordBytes("Old BBS")},
                                        {"Node.cfg", OldNodeFile()}};
  return term.StartInMainScreen({}, files) && OpenNodeSetup(term);
}

class KillDuringNodeEdits : public ::testing::TestWithParam<int> {};

TEST_P(KillDuringNodeEdits, EveryRecordIsOldOrWrittenInOrder) {
  // One burst to the end: how long it takes, and that it ends as it should.
  Clock::duration burst_time{};
  {
    StartedProgram term;
    ASSERT_TRUE(StartAtNodeSetup(term));
    const auto sent = Clock::now();
    term.Send(Burst());
    ASSERT_TRUE(term.WaitUntil(
        [&] { return WritesSeen(ReadFile(term.File("Node.cfg")).value_or("")) == 2 * kNodes; },
        "the whole burst written"));
    burst_time = Clock::now() - sent;
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(burst_time * 12 / 10);

  const std::uint32_t seed = Seed(GetParam());
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> moment(0, span.count());
  const int runs = RunsPerShard(50);
  int none = 0, part = 0, all = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", kill " << run);
    StartedProgram term;
    ASSERT_TRUE(StartAtNodeSetup(term));
    const std::chrono::microseconds delay(moment(random));
    term.Send(Burst());
    const auto until = Clock::now() + delay;
    while (Clock::now() < until) {
      term.Pump(std::chrono::duration_cast<milliseconds>(until - Clock::now()));
    }
    term.Signal(SIGKILL);
    const int writes = [&] {
      for (int i = 0; i < 200 && term.Running(); ++i) term.Pump(milliseconds(10));
      return WritesSeen(ReadFile(term.File("Node.cfg")).value_or(""));
    }();
    EXPECT_EQ(term.TermSignal(), SIGKILL);
    ASSERT_GE(writes, 0) << "a record is torn or an edit was lost; killed after " << delay.count()
                         << " us";
    (writes == 0 ? none : writes == 2 * kNodes ? all : part) += 1;
  }
  std::cout << "kills during the node edits (seed " << seed << "): " << runs << " runs, burst "
            << std::chrono::duration_cast<milliseconds>(burst_time).count()
            << " ms; killed before any write " << none << ", part way " << part
            << ", after the last " << all << "; no torn record\n";
}

INSTANTIATE_TEST_SUITE_P(Fault, KillDuringNodeEdits, ::testing::Range(0, kShards));

class KillAroundSiteSave : public ::testing::TestWithParam<int> {};

TEST_P(KillAroundSiteSave, TheSiteRecordIsOldOrNew) {
  const std::string old = SiteRecordBytes("Old BBS");
  const std::string saved = SiteRecordBytes("New BBS");
  const std::uint32_t seed = Seed(100 + GetParam());
  std::mt19937 random(seed);
  // The save follows the answer within a millisecond: the kills fall from
  // the moment the answer is sent to a little after the save.
  std::uniform_int_distribution<std::int64_t> moment(0, 500);
  const int runs = RunsPerShard(25);
  int kept = 0, written = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", kill " << run);
    StartedProgram term;
    ASSERT_TRUE(term.StartInMainScreen({}, {{"DA.CFG", old}}));
    ASSERT_TRUE(EditBbsName(term, "New BBS"));
    ASSERT_TRUE(AnswerSave(term, ""));
    const std::chrono::microseconds delay(moment(random));
    term.Send("y");
    std::this_thread::sleep_for(delay);
    term.Signal(SIGKILL);
    for (int i = 0; i < 200 && term.Running(); ++i) term.Pump(milliseconds(10));
    const std::string after = ReadFile(term.File("DA.CFG")).value_or("");
    ASSERT_TRUE(after == old || after == saved)
        << "the site record is torn; killed " << delay.count() << " us after the answer";
    (after == old ? kept : written) += 1;
  }
  std::cout << "kills around the site save (seed " << seed << "): " << runs << " runs; old record "
            << kept << ", new record " << written << "; none torn\n";
}

INSTANTIATE_TEST_SUITE_P(Fault, KillAroundSiteSave, ::testing::Range(0, 2));

}  // namespace
}  // namespace dacfg::e2e
