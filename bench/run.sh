#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release binary and the microbenchmarks (build-bench/), runs the
# microbenchmarks, then measures the program in an 80 x 25 pseudo-terminal
# next to Debian's dialog (bench/measure.py), dacfg-tool's export and
# import next to od (bench/tool_bench.py) and the door behind slow lines
# (bench/slow_line.py). Prints everything and keeps a copy in
# bench/RESULTS.txt.
#
# Run as root on Debian it first installs what is missing (cmake, a compiler,
# ncurses, Google Benchmark, dialog, Python 3) with apt-get.
#
#   bench/run.sh [measure.py options]   e.g. --runs 3 --idle 5
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-bench"
results="$repo/bench/RESULTS.txt"
jobs="${DACFG_JOBS:-$(nproc)}"

# Debian packages the bench needs, each with a file that shows it is there.
needed=(cmake g++ pkg-config dpkg-dev libncurses-dev nlohmann-json3-dev libbenchmark-dev dialog
  python3)
missing=()
for pkg in "${needed[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}" >&2
    apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "missing Debian packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
fi

configure() {
  # The package's build: dpkg-buildflags' hardening, the shared C++ runtime.
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDACFG_TESTS=OFF -DDACFG_BENCH=ON \
    -DDACFG_BUILDFLAGS=ON "$@" >/dev/null
}
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
configure -DCMAKE_CXX_FLAGS=
if ! cmake --build "$build" -j"$jobs" >"$log" 2>&1; then
  # GCC 12 at -O3 reports a false -Wrestrict on string concatenation
  # (GCC bug 105329); build once more with that one warning left non-fatal.
  if grep -q "Werror=restrict" "$log"; then
    echo "note: building with -Wno-error=restrict (GCC bug 105329)" >&2
    configure -DCMAKE_CXX_FLAGS=-Wno-error=restrict
    cmake --build "$build" -j"$jobs" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  else
    cat "$log" >&2
    exit 1
  fi
fi

{
  echo "== microbenchmarks (build-bench/dacfg_microbench)"
  "$build/dacfg_microbench" --benchmark_min_time=0.2 2>&1
  echo
  echo "== measurements (bench/measure.py)"
  python3 "$repo/bench/measure.py" "$build/dacfg" --microbench "$build/dacfg_microbench" "$@"
  echo
  echo "== dacfg-tool beside od (bench/tool_bench.py)"
  python3 "$repo/bench/tool_bench.py" "$build/dacfg-tool"
  echo
  echo "== the door on slow lines (bench/slow_line.py)"
  python3 "$repo/bench/slow_line.py" "$build/dacfg"
} | tee "$results.new"
mv "$results.new" "$results"
