// SPDX-License-Identifier: MIT
// What the flush of a record costs: one node edit's write of its 294-byte
// record, with the fdatasync that puts it on the disk before the screen goes
// on, and without it. Run in a directory beside the benchmark's binary, so on
// the disk the build lies on (not a memory file system).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "files/record_file.hpp"
#include "support/scratch_files.hpp"

namespace dacfg::bench {
namespace {

std::filesystem::path BesideTheBinary() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::temp_directory_path() : exe.parent_path();
}

// state.range(0): 1 with the flush of every write (as dacfg writes), 0
// without (the write reaches only the system's cache).
void BM_NodeEditWrite(benchmark::State& state) {
  std::optional<test::ScratchDirectory> scratch;
  try {
    scratch.emplace(BesideTheBinary());
  } catch (const std::system_error& error) {
    state.SkipWithError(error.what());
    return;
  }
  RecordFiles files;
  files.SyncEachWrite(state.range(0) != 0);
  files.OpenRecordFile(1, "Node.cfg", 294);
  std::array<std::uint8_t, 294> record{};
  for (std::int32_t node = 1; node <= 255; ++node) files.WriteRecord(1, node, record);
  std::int32_t node = 0;
  for (auto _ : state) {
    record[2] = static_cast<std::uint8_t>(record[2] + 1);  // a changed drop file
    files.WriteRecord(1, node % 255 + 1, record);
    ++node;
  }
  files.CloseAllFiles();
  state.SetLabel(state.range(0) != 0 ? "fdatasync each write" : "no flush");
}
BENCHMARK(BM_NodeEditWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace dacfg::bench
