# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts: ensure_packages WHO PACKAGE... makes sure the Debian
# packages are installed. As root it installs the missing ones with apt-get
# (after one `apt-get update`); otherwise it names them and fails. WHO is the
# calling script's name for the messages.

# shellcheck source=quiet.sh
source "$(dirname "${BASH_SOURCE[0]}")/quiet.sh"

# What building the program needs (dpkg-dev: dpkg-buildflags, for the release).
# shellcheck disable=SC2034
DACFG_BUILD_PACKAGES=(cmake g++ make pkg-config dpkg-dev libncurses-dev libcrypt-dev nlohmann-json3-dev)
# What the tests need besides (ncurses-base: the vt100 and vt102 entries; tmux for the run
# inside tmux; valgrind and gdb for the fault runs; python3-jsonschema for the schema test;
# git for the commit rules' test; socat for the example test door).
# shellcheck disable=SC2034
DACFG_TEST_PACKAGES=("${DACFG_BUILD_PACKAGES[@]}" ncurses-base libgtest-dev libgmock-dev libvterm-dev tmux valgrind gdb python3 python3-jsonschema git socat)
# What making the Debian packages needs before their build dependencies,
# which scripts/package.sh takes from debian/control (git archive for the
# source tarball; dpkg-buildpackage; debhelper).
# shellcheck disable=SC2034
DACFG_PACKAGE_PACKAGES=(git gzip dpkg-dev debhelper)
# What checking the packages needs besides: lintian, readelf (binutils), the
# end-to-end tests' build (DACFG_TEST_PACKAGES) and qemu's user emulation for
# the other architectures.
# shellcheck disable=SC2034
DACFG_CHECK_PACKAGE_PACKAGES=("${DACFG_PACKAGE_PACKAGES[@]}" "${DACFG_TEST_PACKAGES[@]}" binutils
  lintian qemu-user-static)
# What scripts/check_debian.sh needs on this machine: debootstrap for the
# chroot, git and dpkg-dev for the tarball and the clone, unshare and
# findmnt (util-linux) for its mounts. The chroot installs its own.
# shellcheck disable=SC2034
DACFG_CHECK_DEBIAN_PACKAGES=(debootstrap git gzip tar dpkg-dev util-linux)
# What scripts/check_tidy.sh needs: the test build configured for its compile
# commands (GoogleTest, libvterm for the end-to-end tests), git to list the
# files, and clang-tidy 16. (scripts/check_shell.sh asks for shellcheck itself.)
# shellcheck disable=SC2034
DACFG_TIDY_PACKAGES=("${DACFG_BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev libvterm-dev git
  clang-tidy-16)

ensure_packages() {
  local who="$1"
  shift
  local missing=() p status architectures
  for p in "$@"; do
    # One line per architecture the package is known in (a multiarch machine
    # lists amd64 and arm64), or only ARCH's for PACKAGE:ARCH. A bare name
    # counts only as the native or the `all` package: a cross build's
    # libncurses-dev:arm64 does not build natively.
    architectures='[^ ]+'
    [[ "$p" == *:* ]] || architectures="$(dpkg --print-architecture)|all"
    status="$(dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null || true)"
    grep -qxE "($architectures) install ok installed" <<<"$status" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$who: missing packages: ${missing[*]}" >&2
    echo "$who: install them (as root: apt-get install ${missing[*]}) or run this script as root" >&2
    return 1
  fi
  echo "$who: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  run_quietly "$who" apt-get update &&
    run_quietly "$who" apt-get install -y --no-install-recommends "${missing[@]}"
}

# ensure_architecture WHO ARCH: dpkg takes packages of ARCH beside the native
# ones (multiarch), for a cross build's libraries. As root it adds the
# architecture and updates apt's lists; otherwise it says how and fails.
ensure_architecture() {
  local who="$1" arch="$2"
  [[ "$arch" == "$(dpkg --print-architecture)" ]] && return 0
  dpkg --print-foreign-architectures | grep -qxF "$arch" && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$who: dpkg does not take $arch packages: as root, dpkg --add-architecture $arch" \
      "&& apt-get update" >&2
    return 1
  fi
  echo "$who: adding the architecture $arch to dpkg"
  dpkg --add-architecture "$arch"
  run_quietly "$who" apt-get update
}
