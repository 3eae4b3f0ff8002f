#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release binary and the microbenchmarks (build-bench/), and the
# programs again with the C++ runtime linked in (build-bench/static-runtime/),
# runs the microbenchmarks, then measures both builds in an 80 x 25
# pseudo-terminal next to Debian's dialog (bench/measure.py), dacfg-tool's
# what the start of each costs before the program's own work
# (bench/start_cost.sh), dacfg-tool's export and import next to od
# (bench/tool_bench.py) and the door behind slow lines (bench/slow_line.py).
# Prints everything and keeps a copy in bench/RESULTS.txt.
#
# Run as root on Debian it first installs what is missing (cmake, a compiler,
# ncurses, Google Benchmark, dialog, Python 3, perf, valgrind) with apt-get.
#
#   bench/run.sh [measure.py options]   e.g. --runs 3 --idle 5 (for both builds)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-bench"
static="$build/static-runtime"
results="$repo/bench/RESULTS.txt"
jobs="${DACFG_JOBS:-$(nproc)}"

# shellcheck source=../scripts/lib/packages.sh
source "$repo/scripts/lib/packages.sh"

# What the bench needs besides the build's packages: Google Benchmark, the
# peer (dialog), Python 3 for the scripts, and perf and valgrind for the
# start's costs (bench/start_cost.sh).
bench_packages=("${DACFG_BUILD_PACKAGES[@]}" libbenchmark-dev dialog python3 linux-perf valgrind)
ensure_packages bench/run.sh "${bench_packages[@]}"

# The package's build: dpkg-buildflags' hardening, the shared C++ runtime.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDACFG_TESTS=OFF -DDACFG_BENCH=ON \
  -DDACFG_BUILDFLAGS=ON >/dev/null
run_quietly bench/run.sh cmake --build "$build" -j"$jobs"
# The same with the C++ runtime linked in (-DDACFG_STATIC_CXX_RUNTIME=ON),
# for the figures that depend on it: only the two programs.
cmake -S "$repo" -B "$static" -DCMAKE_BUILD_TYPE=Release -DDACFG_TESTS=OFF \
  -DDACFG_BUILDFLAGS=ON -DDACFG_STATIC_CXX_RUNTIME=ON >/dev/null
run_quietly bench/run.sh cmake --build "$static" -j"$jobs" --target dacfg dacfg-tool

{
  echo "== microbenchmarks (build-bench/dacfg_microbench)"
  "$build/dacfg_microbench" --benchmark_min_time=0.2 2>&1
  echo
  echo "== measurements (bench/measure.py)"
  python3 "$repo/bench/measure.py" "$build/dacfg" --microbench "$build/dacfg_microbench" "$@"
  echo
  echo "== measurements, the C++ runtime linked in (bench/measure.py)"
  python3 "$repo/bench/measure.py" "$static/dacfg" --microbench "$build/dacfg_microbench" "$@"
  echo
  echo "== the start's costs, shared runtime and linked in (bench/start_cost.sh)"
  "$repo/bench/start_cost.sh" "$build/dacfg" "$static/dacfg"
  echo
  echo "== dacfg-tool beside od (bench/tool_bench.py)"
  python3 "$repo/bench/tool_bench.py" "$build/dacfg-tool"
  echo
  echo "== the door on slow lines (bench/slow_line.py)"
  python3 "$repo/bench/slow_line.py" "$build/dacfg"
} | tee "$results.new"
mv "$results.new" "$results"
