#!/usr/bin/env bash
# Builds the release binary and starts it in the directory this script was
# run from: dacfg reads and writes DA.CFG and Node.cfg in its current
# directory.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-release"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDACFG_TESTS=OFF >/dev/null
cmake --build "$build" --target dacfg -j"$(nproc)" >/dev/null

exec "$build/dacfg" "$@"
