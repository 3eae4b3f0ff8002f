#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy 16 (the checks of .clang-tidy) over every C++ source file
# of src/ and tests/ that the test build compiles, and the headers they
# include from there; fails on any finding. Configures build-test/ (the test
# preset) for its compile_commands.json first. DACFG_JOBS caps the parallel
# runs.
#
#   scripts/check_tidy.sh                      # every file
#   scripts/check_tidy.sh src/tool/*.cpp       # some
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-test"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
ensure_packages check_tidy.sh "${DACFG_TIDY_PACKAGES[@]}"
run_quietly check_tidy.sh cmake -S "$repo" --preset test
cd "$repo"
if (($# > 0)); then
  files=("$@")
else
  # tests/layers/ holds faults planted to fail the layer check (its tests).
  mapfile -t files < <(git ls-files 'src/*.cpp' 'tests/*.cpp' ':!tests/layers/*')
fi
log="$(mktemp "${TMPDIR:-/tmp}/dacfg-tidy.XXXXXX")"
trap 'rm -f "$log"' EXIT
# GCC's warning options that clang does not know are not findings.
status=0
printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 1 clang-tidy-16 -p "$build" --quiet \
  --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1 || status=$?
if ((status != 0)); then
  grep -v -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
    -e '^Use -header-filter' "$log" >&2 || true
  echo "check_tidy.sh: clang-tidy found faults (above)" >&2
  exit 1
fi
echo "check_tidy.sh: ${#files[@]} files are clang-tidy clean"
