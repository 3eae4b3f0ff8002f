#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release binary and starts it in the directory this script was
# run from: dacfg reads and writes DA.CFG and Node.cfg in its current
# directory. Missing build packages are installed when run as root (named
# otherwise). The first build says in one line that it is building and
# where; the build is quiet otherwise unless it fails, when its output is
# shown. Arguments are passed on (scripts/run.sh --version).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-release"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"

ensure_packages run.sh "${DACFG_BUILD_PACKAGES[@]}"
if [[ ! -x "$build/dacfg" ]]; then
  echo "run.sh: building dacfg in $build (the first build takes a while)" >&2
fi
# The release preset (CMakePresets.json: dpkg-buildflags' hardened flags)
# with the caller's CXXFLAGS and LDFLAGS, given again on each run since CMake
# reads them from the environment only when a build directory is new
# (CPPFLAGS it reads on each run: cmake/build_flags.cmake).
run_quietly run.sh cmake -S "$repo" --preset release \
  -DCMAKE_CXX_FLAGS="${CXXFLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${LDFLAGS:-}"
run_quietly run.sh cmake --build "$build" --target dacfg -j"$jobs"

exec "$build/dacfg" "$@"
