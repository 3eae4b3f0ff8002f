#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release (build-release/, the release preset: dpkg-buildflags'
# hardened flags, honouring the caller's CPPFLAGS, CXXFLAGS and LDFLAGS) and
# the Debian package from it with CPack; prints the package's path on the
# last line. Missing packages are
# installed when run as root (named otherwise); the build is quiet unless it
# fails, when its output is shown.
#
#   scripts/package.sh && sudo apt install ./build-release/dacfg_*.deb
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-release"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# shellcheck source=lib/release.sh
source "$repo/scripts/lib/release.sh"

ensure_packages package.sh "${DACFG_PACKAGE_PACKAGES[@]}"
configure_release package.sh
run_quietly package.sh cmake --build "$build" -j"$jobs"
rm -f "$build"/dacfg_*.deb
(cd "$build" && run_quietly package.sh cpack -G DEB)
shopt -s nullglob
debs=("$build"/dacfg_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package.sh: cpack made ${#debs[@]} packages in $build, expected one" >&2
  exit 1
fi
echo "${debs[0]}"
