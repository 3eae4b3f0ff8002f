// SPDX-License-Identifier: MIT
// Microbenchmarks of the drawing path: the printing rules, a full redraw of
// the main screen through the writer, and the notice animation's steps.
// Byte figures are reported as counters next to the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "console/key_prompt.hpp"
#include "platform/key_decoder.hpp"
#include "screens/main_screen.hpp"

namespace dacfg::bench {
namespace {

constexpr int kCycleSteps = 2 * (62 - 1);  // forward and back along the notice

// Notes how many frames had been presented at each poll of the keyboard: the
// prompt polls once per step, so the marks split the frames into steps. Ends
// the prompt (by throwing) once `steps` steps were drawn.
class PollMarks : public Keyboard {
 public:
  struct Enough {};
  PollMarks(const FrameRecorder& recorder, int steps) : recorder_(recorder), steps_(steps) {}
  std::optional<KeyEvent> TakeKey() override {
    marks.push_back(recorder_.frames.size());
    if (static_cast<int>(marks.size()) >= steps_) throw Enough{};
    return std::nullopt;
  }
  void WaitForInput(std::optional<Duration>) override {}
  bool IsInteractive() const override { return false; }
  std::vector<std::size_t> marks;

 private:
  const FrameRecorder& recorder_;
  int steps_;
};

struct Frames {
  std::vector<Grid> grids;
  // Step k (1-based) presented grids[steps[k - 1]] .. grids[steps[k] - 1].
  std::vector<std::size_t> steps{0};
};

// Every grid the main screen presents from its start, for `count` animation
// steps: the first is the whole screen with the notice's first window lit.
Frames MainScreenFrames(int count) {
  NoWaitClock clock;
  FrameRecorder recorder(1000000);
  PollMarks keyboard(recorder, count);
  Console console(recorder, keyboard, clock);
  DrawMainScreen(console);
  HighlightMenu(console, 1);
  try {
    KeyPrompt(console, MakerNoticePrompt());
  } catch (const PollMarks::Enough&) {
  }
  Frames f;
  f.grids = std::move(recorder.frames);
  f.steps.insert(f.steps.end(), keyboard.marks.begin(), keyboard.marks.end());
  return f;
}

const Grid& FirstFrame() {
  static const Grid grid = MainScreenFrames(1).grids.front();
  return grid;
}

const Text kLine80(80, 'x');

void BM_PrintText80(benchmark::State& state) {
  NoWaitClock clock;
  CountdownKeyboard keyboard;
  FrameRecorder recorder(1);
  Console console(recorder, keyboard, clock);
  for (auto _ : state) {
    console.MoveCursor(5, 1);
    console.PrintText(kLine80);
    benchmark::DoNotOptimize(console.grid());
  }
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(kLine80.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kIsIterationInvariant);
}
BENCHMARK(BM_PrintText80);

// A line end on row 24 scrolls rows 1 to 24 up by one: every call scrolls.
void BM_PrintLineScrolling(benchmark::State& state) {
  NoWaitClock clock;
  CountdownKeyboard keyboard;
  FrameRecorder recorder(1);
  Console console(recorder, keyboard, clock);
  for (auto _ : state) {
    console.MoveCursor(24, 1);
    console.PrintLine(kLine80);
    benchmark::DoNotOptimize(console.grid());
  }
}
BENCHMARK(BM_PrintLineScrolling);

// The first frame of the main screen from a cleared terminal, and the fewest
// bytes that could draw it.
void BM_FullRedraw(benchmark::State& state) {
  const Grid& grid = FirstFrame();
  ScreenWriter writer(XtermCaps());
  std::size_t bytes = 0;
  for (auto _ : state) {
    writer.Invalidate();
    const std::string out = writer.Update(grid);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  const std::size_t bound = FullFrameLowerBound(grid, writer.caps());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["lower_bound_bytes"] = static_cast<double>(bound);
  state.counters["ratio_to_bound"] = static_cast<double>(bytes) / static_cast<double>(bound);
}
BENCHMARK(BM_FullRedraw);

// The writer's share of one animation step: the step's presents (the window
// lit over the previous step's restored text, then the tail dimmed), walking
// round the whole cycle of 122 steps.
void BM_AnimationStepWriter(benchmark::State& state) {
  // Steps 2 .. 123 are one full steady cycle; step 123 equals step 1, so the
  // writer's state after it fits step 2 again.
  const Frames frames = MainScreenFrames(kCycleSteps + 1);
  const auto update_step = [&](ScreenWriter& writer, int step) {
    std::size_t n = 0;
    for (std::size_t i = frames.steps[static_cast<std::size_t>(step - 1)];
         i < frames.steps[static_cast<std::size_t>(step)]; ++i) {
      n += writer.Update(frames.grids[i]).size();
    }
    return n;
  };
  ScreenWriter writer(XtermCaps());
  update_step(writer, 1);
  std::vector<std::size_t> per_step;
  for (int step = 2; step <= kCycleSteps + 1; ++step) per_step.push_back(update_step(writer, step));
  int step = 2;
  std::size_t bytes = 0;
  std::size_t steps = 0;
  for (auto _ : state) {
    bytes += update_step(writer, step);
    ++steps;
    step = step == kCycleSteps + 1 ? 2 : step + 1;
  }
  std::size_t total = 0;
  for (const std::size_t n : per_step) total += n;
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(steps);
  state.counters["frames_per_step"] =
      static_cast<double>(frames.steps.back() - frames.steps[1]) / kCycleSteps;
  state.counters["cycle_mean_bytes"] =
      static_cast<double>(total) / static_cast<double>(per_step.size());
  state.counters["cycle_min_bytes"] =
      static_cast<double>(*std::min_element(per_step.begin(), per_step.end()));
  state.counters["cycle_max_bytes"] =
      static_cast<double>(*std::max_element(per_step.begin(), per_step.end()));
}
BENCHMARK(BM_AnimationStepWriter);

// The whole path of the animation: KeyPrompt's prints into the grid and each
// present through the writer, for one call that ends after 123 steps.
void BM_KeyPromptCycle(benchmark::State& state) {
  NoWaitClock clock;
  CountdownKeyboard keyboard;
  WriterDisplay display(XtermCaps());
  Console console(display, keyboard, clock);
  DrawMainScreen(console);
  HighlightMenu(console, 1);
  console.Present();
  const std::size_t start_bytes = display.bytes;
  const std::size_t start_presents = display.presents;
  std::size_t calls = 0;
  for (auto _ : state) {
    // The key is polled in step 122 and returned at the end of step 123.
    keyboard.Arm(kCycleSteps - 1, KeyEvent{'x', 0});
    benchmark::DoNotOptimize(KeyPrompt(console, MakerNoticePrompt()));
    ++calls;
  }
  const double steps = static_cast<double>(calls) * (kCycleSteps + 1);
  state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
  state.counters["bytes_per_step"] = static_cast<double>(display.bytes - start_bytes) / steps;
  state.counters["presents_per_step"] =
      static_cast<double>(display.presents - start_presents) / steps;
}
BENCHMARK(BM_KeyPromptCycle);

// A backlog of typed or pasted input (state.range(0) bytes: characters,
// cursor keys, a UTF-8 letter, a function key with Ctrl, Enter) decoded to
// the last key. Fed whole, as the worst case for the decoder (the terminal
// feeds it at most 4 KiB at a time): the time per key stays flat when
// decoding is linear in the backlog.
void BM_DecodeBacklog(benchmark::State& state) {
  const std::string unit = "x\x1b[Ay\xc3\xa9\x1b[15;5~\r";  // 6 keys, 17 bytes
  constexpr int kUnitKeys = 6;
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::string backlog;
  while (backlog.size() + unit.size() <= bytes) backlog += unit;
  std::size_t keys = 0;
  for (auto _ : state) {
    KeyDecoder decoder(true);
    decoder.Feed(backlog, Duration::zero());
    while (const auto key = decoder.Next(Duration::zero())) {
      benchmark::DoNotOptimize(*key);
      ++keys;
    }
  }
  state.counters["keys"] = static_cast<double>(backlog.size() / unit.size() * kUnitKeys);
  // Seconds per key (printed with its prefix: 20n is 20 ns).
  state.counters["time_per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeBacklog)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dacfg::bench

namespace dacfg::bench {
int RunIdleFloor(int unit_ms);  // idle_floor.cpp
}

// `dacfg_microbench --idle-floor [MS]` runs the system-call floor of the
// animation (for bench/measure.py) with the program's delay unit or one of MS
// milliseconds; anything else goes to Google Benchmark.
int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--idle-floor") {
    const int unit_ms =
        argc >= 3 ? std::atoi(argv[2]) : static_cast<int>(dacfg::kDelayUnit.count() / 1000);
    return dacfg::bench::RunIdleFloor(unit_ms);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
