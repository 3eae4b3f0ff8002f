#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages as a Debian builder does: the
# source tarball of the committed tree (scripts/release.sh), unpacked beside
# its copy dacfg_VERSION.orig.tar.gz, then `dpkg-buildpackage -us -uc` in it
# (debian/: debhelper on CMake, the unit tests run unless DEB_BUILD_OPTIONS
# has nocheck). --arch arm64 or armhf cross-builds for that architecture with
# Debian's cross toolchain and its multiarch libraries, and runs the unit
# tests under qemu's user emulation. The results (.dsc, .debian.tar.xz,
# .deb, -dbgsym .deb, .buildinfo, .changes, and build.log) go to
# build-package/ARCH/ or DIR/ARCH/ with --output DIR; the last line printed
# is the path of the dacfg .deb.
#
# Missing packages are installed when run as root (the build dependencies
# from debian/control with apt-get build-dep, after adding the architecture
# to dpkg for a cross build); otherwise they are named. The build is quiet
# unless it fails, when its log is shown; each stage (the source tarball, the
# build dependencies, the build with the tests, lintian) prints a line on
# standard error with the time the script has been working.
# DEB_BUILD_OPTIONS=nocheck builds without the tests, in a fraction of the
# time. Lintian (scripts/lib/lintian.sh: no tag but the overrides of debian/)
# is skipped with --lintian no. DACFG_JOBS caps the parallel jobs.
#
#   scripts/package.sh [--arch ARCH] [--output DIR] [--lintian yes|no]
#   apt install ./build-package/amd64/dacfg_*_amd64.deb     (as root, or with sudo)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# shellcheck source=lib/options.sh
source "$repo/scripts/lib/options.sh"
# shellcheck source=lib/version.sh
source "$repo/scripts/lib/version.sh"
# shellcheck source=lib/lintian.sh
source "$repo/scripts/lib/lintian.sh"
arch=""
output="$repo/build-package"
lintian=yes
take_options package.sh "${BASH_SOURCE[0]}" arch output lintian -- "$@"

fail() {
  echo "package.sh: $*" >&2
  exit 1
}
[[ "$lintian" == yes || "$lintian" == no ]] || fail "--lintian takes yes or no, not '$lintian'"
say() { stage package.sh "$@" >&2; }

ensure_packages package.sh "${DACFG_PACKAGE_PACKAGES[@]}"
[[ "$lintian" == no ]] || ensure_packages package.sh lintian
native="$(dpkg --print-architecture)"
arch="${arch:-$native}"
cross=()
if [[ "$arch" != "$native" ]]; then
  cross=(-a "$arch")
  ensure_architecture package.sh "$arch"
  # Debian's build-essential of a cross build: the cross toolchain, and the C++
  # runtime of ARCH itself for dpkg-shlibdeps (and the emulated tests).
  ensure_packages package.sh "crossbuild-essential-$arch" "libstdc++6:$arch" qemu-user-static
fi

say "the source tarball of HEAD (scripts/release.sh)"
tarball="$("$repo/scripts/release.sh" --output "$output" | tail -n 1)"
name="$(basename "$tarball" .tar.gz)" # dacfg-VERSION
version="${name#dacfg-}"
work="$output/$arch"
rm -rf "$work"
mkdir -p "$work"
cp "$tarball" "$work/dacfg_$version.orig.tar.gz"
tar -xzf "$tarball" -C "$work"
tree="$work/$name"

# The build dependencies, for the architecture built for.
if ! (cd "$tree" && dpkg-checkbuilddeps "${cross[@]}" 2>/dev/null); then
  if [[ $(id -u) -ne 0 ]]; then
    (cd "$tree" && dpkg-checkbuilddeps "${cross[@]}") || true
    fail "install the build dependencies above (as root: apt-get build-dep ${cross[*]} $tree)"
  fi
  say "installing the build dependencies${cross:+ for $arch}"
  export DEBIAN_FRONTEND=noninteractive
  run_quietly package.sh apt-get build-dep -y "${cross[@]}" "$tree"
fi

log="$work/build.log"
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
  say "building the packages for $arch without the tests (DEB_BUILD_OPTIONS=nocheck;" \
    "log: $log)"
else
  say "building the packages for $arch and running the unit tests, some minutes (log: $log;" \
    "DEB_BUILD_OPTIONS=nocheck builds without the tests, quicker)"
fi
export DEB_BUILD_OPTIONS="parallel=$jobs${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
if ! (cd "$tree" && dpkg-buildpackage -us -uc "${cross[@]}") >"$log" 2>&1; then
  cat "$log" >&2
  fail "dpkg-buildpackage failed (log: $log)"
fi
debian_version="$(changelog_field Version "$tree/debian/changelog")"
deb="$work/$(package_file dacfg "$debian_version" "$arch" deb)"
[[ -f "$deb" ]] || fail "dpkg-buildpackage made no $deb"
if [[ "$lintian" == yes ]]; then
  say "lintian on the packages"
  lintian_clean package.sh "$work/$(package_file dacfg "$debian_version" "$arch" changes)" \
    "$tree" >&2 || exit 1
fi
say "built: $deb"
echo "$deb"
