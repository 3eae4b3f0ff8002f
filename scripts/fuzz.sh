#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets of fuzz/ (build-fuzz/, clang 16 with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every target at
# the same time for the given number of seconds (default 60), each starting
# from its seed corpus, fuzz/corpus/<name>/ for the target <name>_fuzz.
# Prints the executions of each target; exits non-zero when a target finds a
# failure, naming the input it kept (build-fuzz/artifacts/).
#
#   scripts/fuzz.sh            # about a minute per target, as CI runs it
#   scripts/fuzz.sh 3600       # an hour per target: the longer run
#   scripts/fuzz.sh 60 node_file_fuzz   # one target
#
# Run as root on Debian, it first installs what is missing.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-fuzz"
seconds="${1:-60}"
shift || true
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"

# Debian's clang 16 with its libFuzzer runtime (clang 14 lacks
# std::source_location).
ensure_packages fuzz.sh "${DACFG_BUILD_PACKAGES[@]}" clang-16 libclang-rt-16-dev libvterm-dev

run_quietly fuzz.sh cmake -S "$repo" --preset fuzz
run_quietly fuzz.sh cmake --build "$build" -j"${DACFG_JOBS:-$(nproc)}"

if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for source in "$repo"/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
pids=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  # The seeds stay as they are in the repository; what the run finds is kept
  # beside the build.
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  cp -n "$repo/fuzz/corpus/$name/"* "$corpus/" 2>/dev/null || true
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$corpus" \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  name="${target%_fuzz}"
  log="$build/logs/$name.log"
  status=0
  wait "${pids[$i]}" || status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  # A notice a target gives about a check it had to leave off.
  grep -h "^$target: " "$log" | sort -u || true
  if ((status == 0)); then
    printf 'fuzz.sh: %-20s %12s executions in %s s, no failure\n' "$target" "${execs:-?}" "$seconds"
  else
    printf 'fuzz.sh: %-20s FAILED (status %d) after %s executions; log %s\n' "$target" "$status" \
      "${execs:-?}" "$log" >&2
    grep -E "invariant broken|ERROR: |SUMMARY: |Test unit written" "$log" | head -n 5 >&2 || true
    failed=1
  fi
done
exit "$failed"
