#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and tests dacfg on a Debian release, amd64, in a fresh chroot of it
# made with debootstrap from this machine's Debian mirror (the one apt's
# sources name for Debian itself; DACFG_DEBIAN_MIRROR names another):
#
#   the source package of HEAD (scripts/release.sh's tarball, unpacked as
#   scripts/package.sh does): its build dependencies, dpkg-buildpackage with
#   the unit tests, lintian --pedantic on the .changes (no tag but the
#   overrides of debian/), hardening-check on both programs; the package
#   installed with apt, the autopkgtest (debian/tests/e2e) run on it, and
#   purged;
#   beside the package build, scripts/test.sh of a fresh clone of HEAD, which
#   installs what it needs itself as on a new machine.
#
# Needs root (debootstrap, chroot, mounts, in a mount namespace of its own).
# Kept between runs under DACFG_DEBIAN_CACHE (default /var/cache/dacfg-debian):
# the base system of each release as a tarball, made anew when older than
# DACFG_DEBIAN_BASE_DAYS days (default 7) and otherwise brought up to date in
# the chroot, and the packages apt fetched. The logs and the packages go to
# build-debian/SUITE/. DACFG_JOBS caps the parallel jobs of each build.
#
#   scripts/check_debian.sh SUITE      (bookworm, trixie, sid, ...)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${DACFG_JOBS:-$(nproc)}"
cache="${DACFG_DEBIAN_CACHE:-/var/cache/dacfg-debian}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# shellcheck source=lib/version.sh
source "$repo/scripts/lib/version.sh"

fail() {
  echo "check_debian.sh: $*" >&2
  exit 1
}
if [[ $# -ne 1 || "$1" == -* ]]; then
  sed -n 's/^#   //p' "${BASH_SOURCE[0]}" >&2
  exit 2
fi
suite="$1"
[[ "$suite" =~ ^[a-z][a-z0-9-]*$ ]] || fail "'$suite' is not the name of a Debian release"
((EUID == 0)) || fail "debootstrap and chroot need root"

# The rest runs in a mount namespace of its own: the chroot's mounts end
# with it, whatever stops the script.
if [[ -z "${DACFG_CHECK_DEBIAN_NAMESPACE:-}" ]]; then
  ensure_packages check_debian.sh "${DACFG_CHECK_DEBIAN_PACKAGES[@]}"
  DACFG_CHECK_DEBIAN_NAMESPACE=1 exec unshare --mount --propagation private \
    "${BASH_SOURCE[0]}" "$@"
fi
say() { stage check_debian.sh "$suite: $*"; }

# configured_mirror: the first site apt's sources name for Debian's own
# archive (Origin and Label Debian, not its security archive).
configured_mirror() {
  # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
  apt-get indextargets --format '$(SITE) $(ORIGIN) $(LABEL)' 'Created-By: Packages' |
    awk '$2 == "Debian" && $3 == "Debian" { print $1; exit }'
}
mirror="${DACFG_DEBIAN_MIRROR:-$(configured_mirror)}"
[[ -n "$mirror" ]] || fail "apt's sources name no Debian mirror: set DACFG_DEBIAN_MIRROR"

out="$repo/build-debian/$suite"
archives="$cache/archives/$suite"
base="$cache/$suite-amd64.tar"
mkdir -p "$out" "$archives" "$cache/run"
rm -f "$out"/*.log

# The base system, made by one run at a time (a lock per release).
exec 9>"$cache/$suite.lock"
flock 9
if [[ -z "$(find "$base" -mtime "-${DACFG_DEBIAN_BASE_DAYS:-7}" 2>/dev/null)" ]]; then
  say "debootstrap from $mirror (kept in $base)"
  fresh="$cache/run/$suite-base"
  rm -rf --one-file-system "$fresh"
  debootstrap --variant=buildd --arch=amd64 --cache-dir="$archives" "$suite" "$fresh" \
    "$mirror" >"$out/debootstrap.log" 2>&1 || {
    tail -n 50 "$out/debootstrap.log" >&2
    fail "debootstrap failed (log: $out/debootstrap.log)"
  }
  tar -C "$fresh" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf --one-file-system "$fresh"
fi
flock -u 9

root="$(mktemp -d "$cache/run/$suite.XXXXXX")"
mounts=()
clean_up() {
  local m i
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  wait || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m="${mounts[i]}"
    umount --recursive --lazy "$m" || true
  done
  # Nothing of this machine may be left mounted in the tree it deletes.
  if findmnt -rn -o TARGET | grep -qF "$root/"; then
    echo "check_debian.sh: $root still has mounts: left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap clean_up EXIT
trap 'exit 1' INT TERM
tar -C "$root" -xf "$base"
bind() {
  mkdir -p "$root/$2"
  mount --rbind "$1" "$root/$2"
  mount --make-rslave "$root/$2"
  mounts+=("$root/$2")
}
bind /dev dev
bind "$archives" var/cache/apt/archives
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
cp /etc/resolv.conf "$root/etc/resolv.conf"

version="$(project_version "$repo/CMakeLists.txt")"
mkdir -p "$root/build/bin"
"$repo/scripts/release.sh" --output "$root/build" >/dev/null
git clone --quiet --no-hardlinks "$repo" "$root/build/clone"
cp "$repo/scripts/lib/debian_chroot.sh" "$repo/scripts/lib/lintian.sh" "$root/build/bin/"

# in_chroot STEP: one step of debian_chroot.sh in the chroot, its output in
# build-debian/SUITE/STEP.log, shown in part when it fails.
in_chroot() {
  local step="$1" log="$out/$1.log"
  if ! chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive DACFG_JOBS="$jobs" \
    ${DEB_BUILD_OPTIONS:+DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS"} \
    bash /build/bin/debian_chroot.sh "$step" "$version" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    echo "check_debian.sh: $suite: $step failed (log: $log)" >&2
    return 1
  fi
}

say "the system brought up to date, the build dependencies of dacfg $version"
in_chroot prepare
grep -h 'expired on' "$out/prepare.log" | sed "s/^debian_chroot.sh/check_debian.sh: $suite/" || true
say "$(chroot "$root" sh -c 'g++ --version | head -n 1; cmake --version | head -n 1' |
  tr '\n' ' ')"
say "dpkg-buildpackage with the unit tests, and scripts/test.sh of a fresh clone, side by side"
in_chroot package &
package=$!
in_chroot clone &
clone=$!
status=0
wait "$package" || status=1
((status)) || say "the package is built and its unit tests pass"
wait "$clone" || status=1
((status)) || say "scripts/test.sh of the fresh clone: $(grep 'tests passed' "$out/clone.log")"
((status == 0)) || exit 1
cp "$root"/build/package/dacfg*_* "$out/" 2>/dev/null || true

say "lintian, hardening-check, the autopkgtest on the installed package, the purge"
in_chroot installed
grep -E 'lintian .* no tag but|tests passed' "$out/installed.log" | sed "s/^/check_debian.sh: $suite: /"
say "passed"
