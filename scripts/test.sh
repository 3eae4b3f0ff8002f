#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds dacfg and dacfg-tool and runs every test (unit, end-to-end and fault runs) with ctest.
# On a fresh Debian machine, run as root, it first installs what is missing;
# without root it names the missing packages and stops.
# Works from any current directory. Exits non-zero on any failure.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-test"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"

ensure_packages test.sh "${DACFG_TEST_PACKAGES[@]}"

cmake -S "$repo" --preset test
cmake --build "$build" -j"$jobs"
cd "$build"
ctest --output-on-failure -j"$jobs"
