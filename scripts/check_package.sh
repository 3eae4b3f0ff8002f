#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a user installs, as a Debian sponsor would:
#
#   `cmake --install` of the release build into a scratch directory: the
#   files, the programs stripped and without .comment;
#   for each architecture (unless named on the command line, the native one
#   first, then those of amd64, arm64 and armhf that differ from it): the
#   packages of scripts/package.sh (which runs the unit tests in the build,
#   under qemu's user emulation for the others), lintian on the .changes
#   (source and binary packages: no tag but the documented overrides of
#   debian/), the files, fields and dependencies, the hardening of both
#   programs, their debug symbols in the -dbgsym package, and the programs
#   run from an unpacked copy (under qemu for the others);
#   natively besides: an install and removal with dpkg in a scratch root, a
#   second build of the same tarball elsewhere (another path, time zone and
#   umask, without the tests) giving byte-identical .deb files, and every
#   end-to-end test run on the package's programs by debian/tests/e2e, the
#   autopkgtest; for the others: the main screen's end-to-end journey on the
#   package's programs under qemu.
#   The packages, and the end-to-end tests run on them, come from the release
#   tarball of HEAD and are checked against its unpacked tree; the install
#   tree is of the working tree, changes not committed included.
#
#   scripts/check_package.sh [ARCH...]
#
# DACFG_JOBS caps the parallel jobs. Results go to build-package/.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$repo/build-package"
jobs="${DACFG_JOBS:-$(nproc)}"
export DACFG_JOBS="$jobs"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# shellcheck source=lib/version.sh
source "$repo/scripts/lib/version.sh"
ensure_packages check_package.sh "${DACFG_CHECK_PACKAGE_PACKAGES[@]}"

native="$(dpkg --print-architecture)"
architectures=("$@")
if ((${#architectures[@]} == 0)); then
  architectures=("$native")
  for arch in amd64 arm64 armhf; do
    [[ "$arch" == "$native" ]] || architectures+=("$arch")
  done
fi
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dacfg-check-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package.sh: $*" >&2
  exit 1
}
say() { echo "check_package.sh: $*"; }

programs=(dacfg dacfg-tool)
common=()
for p in "${programs[@]}"; do
  common+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz" "usr/share/bash-completion/completions/$p")
done
common+=(usr/share/dacfg/dacfg.schema.json)
# The README's pictures, where its links look, and the door's examples.
for picture in "$repo"/docs/images/*.png; do
  common+=("usr/share/doc/dacfg/docs/images/${picture##*/}")
done
examples=(README.md DOOR32.SYS DOOR.SYS dacfg-door.sh)
for example in "${examples[@]}"; do
  common+=("usr/share/doc/dacfg/examples/$example")
done

# check_tree ROOT WHAT SOURCE FILE...: ROOT (which holds usr/) holds exactly
# FILE..., and the files come from the source tree SOURCE.
check_tree() {
  local root="$1" what="$2" source="$3" listed expected p
  shift 3
  expected="$(printf '%s\n' "$@" | sort)"
  listed="$(cd "$root" && find . -type f -printf '%P\n' | sort)"
  if [[ "$listed" != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    fail "$what: the installed files differ from the expected ones (< expected, > found)"
  fi
  for p in "${programs[@]}"; do
    [[ -x "$root/usr/bin/$p" ]] || fail "$what: usr/bin/$p is not executable"
    cmp -s <(gzip -dc "$root/usr/share/man/man1/$p.1.gz") "$source/man/$p.1" ||
      fail "$what: $p.1.gz does not hold $source/man/$p.1"
    cmp -s "$root/usr/share/bash-completion/completions/$p" "$source/completion/$p" ||
      fail "$what: the bash completion of $p differs from $source/completion/$p"
  done
  cmp -s "$root/usr/share/dacfg/dacfg.schema.json" "$source/src/tool/dacfg.schema.json" ||
    fail "$what: the installed schema differs from $source/src/tool/dacfg.schema.json"
  # The launcher alone executable: dh_fixperms leaves examples/ as installed.
  for p in "${examples[@]}"; do
    local example="$root/usr/share/doc/dacfg/examples/$p"
    cmp -s "$example" "$source/docs/examples/$p" ||
      fail "$what: the example $p is not installed as it is in $source/docs/examples"
    if [[ "$p" == *.sh ]]; then
      [[ -x "$example" ]] || fail "$what: the launcher $p is not executable"
    else
      [[ ! -x "$example" ]] || fail "$what: the example $p is executable"
    fi
  done
  [[ "$(readlink "$root/usr/share/doc/dacfg/docs/examples")" == ../examples ]] ||
    fail "$what: usr/share/doc/dacfg/docs/examples is not the README's link to ../examples"
  for p in "$source"/docs/images/*.png; do
    cmp -s "$root/usr/share/doc/dacfg/docs/images/${p##*/}" "$p" ||
      fail "$what: the README's picture ${p##*/} is not installed as it is in $source/docs/images"
  done
}

# check_stripped ROOT WHAT: the programs carry no symbol table or .comment.
check_stripped() {
  local root="$1" what="$2" p sections
  for p in "${programs[@]}"; do
    sections="$(readelf -SW "$root/usr/bin/$p")"
    [[ "$sections" != *" .symtab "* ]] || fail "$what: usr/bin/$p is not stripped"
    [[ "$sections" != *" .comment "* ]] || fail "$what: usr/bin/$p keeps its .comment section"
  done
}

# check_programs ROOT WHAT VERSION [EMULATOR...]: the options of each program
# under ROOT, run in an empty directory: --version names VERSION, and none
# may leave a file.
check_programs() {
  local root="$1" what="$2" version="$3" p out status
  shift 3
  for p in "${programs[@]}"; do
    rm -rf "$scratch/cwd"
    mkdir -p "$scratch/cwd"
    out="$(cd "$scratch/cwd" && "$@" "$root/usr/bin/$p" --version </dev/null)" ||
      fail "$what: $p --version failed"
    [[ "$out" == "$p $version" ]] || fail "$what: $p --version printed '$out'"
    (cd "$scratch/cwd" && "$@" "$root/usr/bin/$p" --help </dev/null >/dev/null) ||
      fail "$what: $p --help failed"
    status=0
    (cd "$scratch/cwd" && "$@" "$root/usr/bin/$p" --no-such-option </dev/null >/dev/null 2>&1) ||
      status=$?
    ((status == 2)) || fail "$what: a bad argument to $p gave status $status, not 2"
    [[ -z "$(ls -A "$scratch/cwd")" ]] || fail "$what: the options of $p left files behind"
  done
  say "$what: --version, --help and a bad argument of ${programs[*]}: as they should"
}

# 1. `cmake --install` of the release build (stripped by default).
say "building the release (build-release/)"
run_quietly check_package.sh cmake -S "$repo" --preset release
run_quietly check_package.sh cmake --build "$repo/build-release" -j"$jobs"
DESTDIR="$scratch/destdir" run_quietly check_package.sh cmake --install "$repo/build-release" \
  --prefix /usr
check_tree "$scratch/destdir" "cmake --install" "$repo" "${common[@]}" \
  usr/share/doc/dacfg/README.md usr/share/doc/dacfg/LICENSE
cmp -s "$scratch/destdir/usr/share/doc/dacfg/README.md" "$repo/README.md" ||
  fail "cmake --install: the installed README differs from README.md"
check_stripped "$scratch/destdir" "cmake --install"
check_programs "$scratch/destdir" "cmake --install" "$(project_version "$repo/CMakeLists.txt")"

# unpacked_tree DEB: the source tree that package.sh built DEB from,
# dacfg-VERSION/ beside dacfg_VERSION.orig.tar.gz (the release tarball, of
# HEAD): the package is checked against it, not against the working tree,
# which may hold changes not committed.
unpacked_tree() {
  local dir tarballs upstream
  dir="$(dirname "$1")"
  tarballs=("$dir"/dacfg_*.orig.tar.gz)
  [[ ${#tarballs[@]} -eq 1 && -f "${tarballs[0]}" ]] ||
    fail "$dir: not one dacfg_VERSION.orig.tar.gz"
  upstream="${tarballs[0]##*/dacfg_}"
  upstream="${upstream%.orig.tar.gz}"
  [[ -d "$dir/dacfg-$upstream" ]] || fail "$dir: no dacfg-$upstream/ beside the tarball"
  echo "$dir/dacfg-$upstream"
}

# check_packages ARCH DEB SOURCE: the package and its -dbgsym beside it,
# built from the source tree SOURCE.
check_packages() {
  local arch="$1" deb="$2" source="$3" dir debian_version depends p bin dynamic symbols id dbgsym
  dir="$(dirname "$deb")"
  debian_version="$(changelog_field Version "$source/debian/changelog")"

  field() { dpkg-deb -f "$deb" "$1"; }
  [[ "$(field Package)" == dacfg ]] || fail "$arch: Package is '$(field Package)'"
  [[ "$(field Version)" == "$debian_version" ]] ||
    fail "$arch: Version is '$(field Version)', not $debian_version"
  [[ "$(field Architecture)" == "$arch" ]] || fail "$arch: Architecture is '$(field Architecture)'"
  # The maintainer is debian/control's, and signs the changelog's entry.
  [[ "$(field Maintainer)" == "$(changelog_field Maintainer "$source/debian/changelog")" ]] ||
    fail "$arch: Maintainer '$(field Maintainer)' is not the one of debian/changelog's entry"
  # dpkg-shlibdeps: the C and C++ runtimes and ncurses' terminal library.
  depends="$(field Depends)"
  for p in libc6 libstdc++6 libgcc-s1 libtinfo6; do
    [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] ||
      fail "$arch: Depends ('$depends') lacks $p"
  done

  dpkg-deb -x "$deb" "$scratch/$arch"
  check_tree "$scratch/$arch" "$arch package" "$source" "${common[@]}" \
    usr/share/doc/dacfg/README.md.gz usr/share/doc/dacfg/changelog.Debian.gz \
    usr/share/doc/dacfg/copyright usr/share/lintian/overrides/dacfg
  cmp -s <(gzip -dc "$scratch/$arch/usr/share/doc/dacfg/README.md.gz") "$source/README.md" ||
    fail "$arch: README.md.gz does not hold $source/README.md"
  cmp -s <(gzip -dc "$scratch/$arch/usr/share/doc/dacfg/changelog.Debian.gz") \
    "$source/debian/changelog" ||
    fail "$arch: changelog.Debian.gz does not hold $source/debian/changelog"
  cmp -s "$scratch/$arch/usr/share/doc/dacfg/copyright" "$source/debian/copyright" ||
    fail "$arch: the copyright file differs from $source/debian/copyright"
  check_stripped "$scratch/$arch" "$arch package"

  # Hardening (dpkg-buildflags, hardening=+all): full RELRO with BIND_NOW, a
  # position-independent executable, the stack protector, fortified calls;
  # the debug symbols of each program, by its build ID, in dacfg-dbgsym.
  dbgsym="$dir/$(package_file dacfg-dbgsym "$debian_version" "$arch" deb)"
  [[ -f "$dbgsym" ]] || fail "$arch: no $(basename "$dbgsym")"
  dpkg-deb -x "$dbgsym" "$scratch/$arch-dbgsym"
  for p in "${programs[@]}"; do
    bin="$scratch/$arch/usr/bin/$p"
    dynamic="$(readelf -dW "$bin")"
    [[ "$dynamic" =~ \(FLAGS\)[[:space:]]+BIND_NOW || "$dynamic" =~ \(FLAGS_1\).*NOW ]] ||
      fail "$arch: $p is not linked with -z now (no BIND_NOW)"
    [[ "$dynamic" =~ \(FLAGS_1\).*PIE ]] || fail "$arch: $p is not a position-independent executable"
    readelf -lW "$bin" | grep -q GNU_RELRO || fail "$arch: $p has no GNU_RELRO segment"
    symbols="$(readelf --dyn-syms -W "$bin")"
    grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$arch: $p calls no fortified function"
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$arch: $p has no stack protector"
    id="$(readelf -nW "$bin" | sed -n 's/.*Build ID: *\([0-9a-f]*\)$/\1/p')"
    [[ -n "$id" ]] || fail "$arch: $p has no build ID"
    [[ -f "$scratch/$arch-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ]] ||
      fail "$arch: dacfg-dbgsym holds no debug symbols for $p (build ID $id)"
  done
  say "$arch: $(basename "$deb"): Depends: $depends; BIND_NOW, GNU_RELRO, PIE, stack protector," \
    "fortified calls; the debug symbols of both in $(basename "$dbgsym")"
}

# The end-to-end tests run the programs in $programs_dir (debian/tests/e2e
# builds them once, with DACFG_TEST_PROGRAM_DIR there): links to the native
# package's, or wrappers that run another architecture's under qemu. They
# are built from the first package's unpacked tree (every architecture's is
# the same tarball); a build configured from another tree is made anew.
programs_dir="$out/tested-programs"
e2e_source=""
e2e() {
  local cache="$out/autopkgtest/build/CMakeCache.txt"
  if [[ -f "$cache" ]] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$e2e_source" "$cache"; then
    rm -rf "$out/autopkgtest/build"
  fi
  (cd "$e2e_source" && DACFG_TEST_PROGRAM_DIR="$programs_dir" \
    AUTOPKGTEST_TMP="$out/autopkgtest" debian/tests/e2e "$@")
}
mkdir -p "$out/autopkgtest"

for arch in "${architectures[@]}"; do
  say "$arch: building the packages (scripts/package.sh --arch $arch)"
  deb="$("$repo/scripts/package.sh" --arch "$arch" | tail -n 1)"
  tree="$(unpacked_tree "$deb")"
  e2e_source="${e2e_source:-$tree}"
  version="$(project_version "$tree/CMakeLists.txt")"
  debian_version="$(changelog_field Version "$tree/debian/changelog")"
  check_packages "$arch" "$deb" "$tree"
  rm -rf "$programs_dir"
  mkdir -p "$programs_dir"
  if [[ "$arch" == "$native" ]]; then
    check_programs "$scratch/$arch" "$arch package" "$version"

    # An install and removal with dpkg in a scratch root, with a database of
    # its own beside it (the libraries it depends on are this machine's).
    root="$scratch/root"
    db="$scratch/dpkg-db"
    mkdir -p "$root" "$db/info" "$db/updates"
    : >"$db/status"
    dpkg_scratch() { dpkg --instdir="$root" --admindir="$db" --force-not-root "$@"; }
    run_quietly check_package.sh dpkg_scratch --force-depends -i "$deb"
    [[ "$(dpkg-query --admindir="$db" -W -f='${Status}' dacfg)" == "install ok installed" ]] ||
      fail "dpkg: dacfg is not installed after dpkg -i"
    check_programs "$root" "dpkg -i" "$version"
    run_quietly check_package.sh dpkg_scratch --purge dacfg
    left="$(find "$root" -mindepth 1 -printf '%P\n')"
    [[ -z "$left" ]] || fail "dpkg --purge left: $left"
    say "dpkg -i and --purge in a scratch root: clean"

    # Reproducible: the same tarball built again elsewhere, in another time
    # zone, with another umask and without the tests.
    again="$scratch/another/place"
    say "$arch: building the same tarball again in $again"
    (umask 0002 && TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=nocheck \
      "$repo/scripts/package.sh" --arch "$arch" --output "$again" --lintian no >/dev/null)
    for d in "$deb" "$(dirname "$deb")/$(package_file dacfg-dbgsym "$debian_version" "$arch" deb)"; do
      cmp -s "$d" "$again/$arch/$(basename "$d")" ||
        fail "$(basename "$d") differs between two builds of the same tarball"
    done
    say "$arch: two builds give byte-identical $(basename "$deb") and its -dbgsym" \
      "(SOURCE_DATE_EPOCH $(changelog_field Timestamp "$tree/debian/changelog"))"

    # The autopkgtest: every end-to-end test on the package's programs.
    for p in "${programs[@]}"; do ln -s "$scratch/$arch/usr/bin/$p" "$programs_dir/$p"; done
    say "$arch: the end-to-end tests on the package's programs (debian/tests/e2e)"
    e2e >"$out/autopkgtest/$arch.log" 2>&1 || {
      cat "$out/autopkgtest/$arch.log" >&2
      fail "debian/tests/e2e failed on the $arch package's programs"
    }
    say "$arch: $(grep -E 'tests passed' "$out/autopkgtest/$arch.log")"
  else
    # No binfmt registration is needed: qemu is named, with the cross
    # toolchain's libraries as the emulated root, as the package's build
    # named it for the unit tests.
    words="$(sh "$tree/debian/emulator" "$arch")" ||
      fail "$arch: debian/emulator finds no qemu user emulation (qemu-user-static)"
    IFS=';' read -r -a emulator <<<"$words"
    check_programs "$scratch/$arch" "$arch package under ${emulator[0]##*/}" "$version" \
      "${emulator[@]}"
    for p in "${programs[@]}"; do
      printf '#!/bin/sh\nexec %q %q %q %q "$@"\n' "${emulator[@]}" "$scratch/$arch/usr/bin/$p" \
        >"$programs_dir/$p"
      chmod +x "$programs_dir/$p"
    done
    say "$arch: the main screen's end-to-end journey on the package's programs under qemu"
    e2e -R '^MainScreenE2eTest\.' >"$out/autopkgtest/$arch.log" 2>&1 || {
      cat "$out/autopkgtest/$arch.log" >&2
      fail "the main screen's journey failed on the $arch package's programs under qemu"
    }
    say "$arch: $(grep -E 'tests passed' "$out/autopkgtest/$arch.log")"
  fi
done
