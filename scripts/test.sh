#!/usr/bin/env bash
# Builds dacfg and runs every test (unit and end-to-end) with ctest.
# On a fresh Debian machine, run as root, it first installs what is missing;
# without root it names the missing packages and stops.
# Works from any current directory. Exits non-zero on any failure.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-test"
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev
  libcli11-dev nlohmann-json3-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "test.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "test.sh: missing packages: ${missing[*]}" >&2
    echo "test.sh: install them (as root: apt-get install ${missing[*]}) or run this script as root" >&2
    exit 1
  fi
fi

cmake -S "$repo" -B "$build" -DDACFG_TESTS=ON -DDACFG_E2E=ON
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
