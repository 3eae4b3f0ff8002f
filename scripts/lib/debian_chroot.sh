#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The steps scripts/check_debian.sh runs inside the chroot of a Debian
# release, as root, one per call; /build holds the source package's tarball
# and a fresh clone, /build/bin this script and lintian.sh.
#
#   debian_chroot.sh prepare VERSION   the system brought up to date, the
#                                      tarball unpacked, its build dependencies
#   debian_chroot.sh package VERSION   dpkg-buildpackage, with the unit tests
#   debian_chroot.sh clone             scripts/test.sh of the fresh clone
#   debian_chroot.sh installed VERSION lintian and hardening-check on the
#                                      packages, the package installed with apt,
#                                      the autopkgtest on it, and purged
set -euo pipefail

step="$1"
version="${2:-}"
jobs="${DACFG_JOBS:-$(nproc)}"
tree="/build/package/dacfg-$version"
apt_get() { apt-get -y --no-install-recommends -o Dpkg::Use-Pty=0 "$@"; }
fail() {
  echo "debian_chroot.sh $step: $*" >&2
  exit 1
}

# check_hardening PROGRAM...: every protection that hardening-check names
# and this release's compiler and dpkg-buildflags (hardening=+all) can give
# a program of this architecture ("unknown" is not a failure). Branch
# protection is arm64's. Control flow protection (-fcf-protection) is marked
# in a program only when every object linked carries the mark, the C
# library's start files too: where they do not, no program of the release
# has it, and the landing pads the option puts at each function are
# checked instead.
check_hardening() {
  local skips=() arch flags program report known
  arch="$(dpkg --print-architecture)"
  # Its --help lists the checks this release's hardening-check can skip (an
  # older one has no branch protection check at all).
  known="$(hardening-check --help 2>&1 || true)"
  [[ "$arch" == arm64 || "$known" != *--nobranchprotection* ]] || skips+=(--nobranchprotection)
  flags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
  local pads=no
  if [[ "$arch" != amd64 ]]; then
    skips+=(--nocfprotection)
  elif ! readelf -nW "$(gcc -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK'; then
    skips+=(--nocfprotection)
    [[ " $flags " == *" -fcf-protection "* ]] && pads=yes
    echo "debian_chroot.sh: the C start files carry no IBT/SHSTK mark here;" \
      "$([[ $pads == yes ]] && echo "the endbr64 landing pads are checked" ||
        echo "dpkg-buildflags gives no -fcf-protection")"
  fi
  for program in "$@"; do
    report="$(hardening-check "${skips[@]}" "$program" 2>&1)" || {
      echo "$report" >&2
      fail "hardening-check: $program lacks a protection"
    }
    echo "$report"
    if [[ $pads == yes ]]; then
      # grep -c reads it all: objdump never meets a closed pipe.
      (($(objdump -d "$program" | grep -cw endbr64) > 0)) ||
        fail "$program has no endbr64 landing pad: built without -fcf-protection"
      echo " endbr64 landing pads (-fcf-protection): yes"
    fi
  done
}

case "$step" in
prepare)
  # A mirror that is a snapshot of the archive serves a Release file whose
  # Valid-Until has passed (unstable's lasts a week): apt is told not to
  # check the date, and this says so; the signatures are checked all the same.
  read -r _ mirror suite _ </etc/apt/sources.list
  /usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/InRelease" /tmp/InRelease
  until="$(sed -n 's/^Valid-Until: //p' /tmp/InRelease | head -n 1)"
  if [[ -n "$until" ]] && (($(date -d "$until" +%s) < $(date +%s))); then
    echo "debian_chroot.sh: the Release file of $suite on $mirror expired on $until (a" \
      "snapshot of the archive): apt does not check its date here" >&2
    echo 'Acquire::Check-Valid-Until "false";' >/etc/apt/apt.conf.d/50snapshot-mirror
  fi
  apt_get update
  apt_get dist-upgrade
  mkdir -p /build/package
  cp "/build/dacfg-$version.tar.gz" "/build/package/dacfg_$version.orig.tar.gz"
  tar -xzf "/build/dacfg-$version.tar.gz" -C /build/package
  apt_get build-dep "$tree"
  ;;
package)
  cd "$tree"
  DEB_BUILD_OPTIONS="parallel=$jobs${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
    dpkg-buildpackage -us -uc
  ;;
clone)
  /build/clone/scripts/test.sh
  ;;
installed)
  # shellcheck source=lintian.sh
  source /build/bin/lintian.sh
  changes=(/build/package/dacfg_*_"$(dpkg --print-architecture)".changes)
  debs=(/build/package/dacfg_*.deb)
  [[ -f "${changes[0]}" && -f "${debs[0]}" ]] || fail "the package build left no .changes or .deb"
  # hardening-check is a package of its own on newer releases, in
  # devscripts before; the autopkgtest's own dependencies besides the
  # package and its build dependencies.
  hardening=devscripts
  [[ -n "$(apt-cache show --no-all-versions hardening-check 2>/dev/null)" ]] &&
    hardening="hardening-check"
  mapfile -t test_depends < <(sed -n '/^Depends:/,/^[^ ]/p' "$tree/debian/tests/control" |
    sed 's/^Depends://' | tr ',' '\n' | sed 's/[[:space:]]//g' |
    grep -vE '^(@|@builddeps@|Restrictions:.*|)$')
  apt_get install lintian "$hardening" "${test_depends[@]}" "${debs[@]}"
  # A release without a version number is unstable (or testing).
  levels=EWIPC
  grep -q '^VERSION_ID=' /etc/os-release || levels=EW
  lintian_clean debian_chroot.sh "${changes[0]}" "$tree" "$levels"
  check_hardening /usr/bin/dacfg /usr/bin/dacfg-tool
  mkdir -p /build/autopkgtest
  (cd "$tree" && AUTOPKGTEST_TMP=/build/autopkgtest debian/tests/e2e)
  apt_get purge dacfg
  [[ ! -e /usr/bin/dacfg && ! -e /usr/share/doc/dacfg ]] || fail "the purge left dacfg's files"
  ;;
*)
  fail "unknown step"
  ;;
esac
