#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a user installs: the install tree of `cmake --install`, and the
# Debian package (its file list, fields and dependencies, lintian, the
# hardening of both executables, the changelog and copyright, the program run
# from an extracted copy, and an install and removal with dpkg in a scratch
# root). Builds the release and the package with scripts/package.sh first.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-release"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
ensure_packages check_package.sh "${DACFG_CHECK_PACKAGE_PACKAGES[@]}"

deb="$("$repo/scripts/package.sh" | tail -n 1)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dacfg-check-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package.sh: $*" >&2
  exit 1
}

# The files expected under /usr.
programs=(dacfg dacfg-tool)
expected=()
for p in "${programs[@]}"; do
  expected+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz")
done
expected+=(usr/share/doc/dacfg/README.md usr/share/doc/dacfg/copyright
  usr/share/doc/dacfg/changelog.gz usr/share/lintian/overrides/dacfg
  usr/share/bash-completion/completions/dacfg usr/share/bash-completion/completions/dacfg-tool
  usr/share/dacfg/dacfg.schema.json)
expected_list="$(printf '%s\n' "${expected[@]}" | sort)"

# Checks the files of an installed tree under $1 (which holds usr/).
check_tree() {
  local root="$1" what="$2" listed p sections
  listed="$(cd "$root" && find . -type f -printf '%P\n' | sort)"
  if [[ "$listed" != "$expected_list" ]]; then
    diff <(echo "$expected_list") <(echo "$listed") >&2 || true
    fail "$what: the installed files differ from the expected ones (< expected, > found)"
  fi
  for p in "${programs[@]}"; do
    [[ -x "$root/usr/bin/$p" ]] || fail "$what: usr/bin/$p is not executable"
    sections="$(readelf -SW "$root/usr/bin/$p")"
    if [[ "$sections" == *" .symtab "* ]]; then
      fail "$what: usr/bin/$p is not stripped"
    fi
    if [[ "$sections" == *" .comment "* ]]; then
      fail "$what: usr/bin/$p keeps its .comment section"
    fi
    gzip -t "$root/usr/share/man/man1/$p.1.gz" || fail "$what: $p.1.gz is not a gzip file"
    cmp -s <(gzip -dc "$root/usr/share/man/man1/$p.1.gz") "$repo/man/$p.1" ||
      fail "$what: $p.1.gz does not hold man/$p.1"
  done
  cmp -s "$root/usr/share/doc/dacfg/README.md" "$repo/README.md" ||
    fail "$what: the installed README differs from README.md"
  cmp -s "$root/usr/share/doc/dacfg/copyright" "$repo/packaging/copyright" ||
    fail "$what: the installed copyright differs from packaging/copyright"
  cmp -s <(gzip -dc "$root/usr/share/doc/dacfg/changelog.gz") "$repo/packaging/changelog" ||
    fail "$what: changelog.gz does not hold packaging/changelog"
  cmp -s "$root/usr/share/lintian/overrides/dacfg" "$repo/packaging/lintian-overrides" ||
    fail "$what: the lintian overrides differ from packaging/lintian-overrides"
  cmp -s "$root/usr/share/dacfg/dacfg.schema.json" "$repo/src/tool/dacfg.schema.json" ||
    fail "$what: the installed schema differs from src/tool/dacfg.schema.json"
  cmp -s "$root/usr/share/dacfg/dacfg.schema.json" <("$root/usr/bin/dacfg-tool" schema) ||
    fail "$what: the installed schema is not what dacfg-tool schema prints"
  for p in "${programs[@]}"; do
    cmp -s "$root/usr/share/bash-completion/completions/$p" "$repo/completion/$p" ||
      fail "$what: the bash completion of $p differs from completion/$p"
  done
}

# Runs the options of each installed program under $1 (which holds usr/) in
# an empty directory: none may leave a file.
check_programs() {
  local root="$1" what="$2" p bin out status
  for p in "${programs[@]}"; do
    bin="$root/usr/bin/$p"
    rm -rf "$scratch/cwd"
    mkdir -p "$scratch/cwd"
    out="$(cd "$scratch/cwd" && "$bin" --version </dev/null)" || fail "$what: $p --version failed"
    [[ "$out" == "$p $version" ]] || fail "$what: $p --version printed '$out'"
    (cd "$scratch/cwd" && "$bin" --help </dev/null >/dev/null) || fail "$what: $p --help failed"
    status=0
    (cd "$scratch/cwd" && "$bin" --no-such-option </dev/null >/dev/null 2>&1) || status=$?
    ((status == 2)) || fail "$what: a bad argument to $p gave status $status, not 2"
    [[ -z "$(ls -A "$scratch/cwd")" ]] || fail "$what: the options of $p left files behind"
    echo "check_package.sh: $what: $out"
  done
}

# 1. cmake --install into a scratch DESTDIR: stripped by default.
DESTDIR="$scratch/destdir" run_quietly check_package.sh cmake --install "$build" --prefix /usr
check_tree "$scratch/destdir" "cmake --install"
check_programs "$scratch/destdir" "cmake --install"
echo "check_package.sh: cmake --install: ${expected[*]}"

# 2. The package's fields and dependencies.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == dacfg ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', not $version"
for f in Section Maintainer Description Architecture; do
  [[ -n "$(field "$f")" ]] || fail "the package has no $f field"
done
depends="$(field Depends)"
# The computed dependencies name the package of every library the programs
# load (libc6, the C++ runtime's libstdc++6 and libgcc-s1, and ncurses'
# libtinfo6 for dacfg), as found on this machine.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for p in "${programs[@]}"; do
  for soname in $(readelf -d "$build/$p" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # (awk reads to the end: an early exit would end ldconfig by SIGPIPE.)
    path="$(ldconfig -p | awk -v s="$soname" -v m="/$multiarch/" \
      '$1 == s && index($NF, m) && !found {found = $NF} END {print found}')"
    [[ -n "$path" ]] || fail "$p needs $soname, which ldconfig does not know"
    owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")")"
    owner="${owner%%:*}"
    [[ ", $depends" == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      fail "Depends ('$depends') lacks $owner, the package of $soname that $p needs"
  done
done
echo "check_package.sh: $(basename "$deb"): Section $(field Section); Depends: $depends"

# The changelog's latest entry is this version, the manual pages name it.
changelog_version="$(dpkg-parsechangelog -l "$repo/packaging/changelog" -S Version)"
[[ "$changelog_version" == "$version" ]] ||
  fail "packaging/changelog's latest entry is $changelog_version, the project's version $version"
for p in "${programs[@]}"; do
  os="$(sed -n 's/^\.Os //p' "$repo/man/$p.1")"
  [[ "$os" == "dacfg $version" ]] || fail "man/$p.1: .Os is '$os', not 'dacfg $version'"
done
# The maintainer is the changelog's.
changelog_maintainer="$(dpkg-parsechangelog -l "$repo/packaging/changelog" -S Maintainer)"
[[ "$(field Maintainer)" == "$changelog_maintainer" ]] ||
  fail "Maintainer is '$(field Maintainer)', the changelog's '$changelog_maintainer'"

# Lintian as a Debian maintainer runs it: no tag at all but the overrides of
# packaging/lintian-overrides, each of which must still be used.
lintian_out="$(lintian --pedantic --display-info --display-experimental --show-overrides \
  "$deb" 2>&1)" || true
tags="$(grep -E '^[EWIPXC]: ' <<<"$lintian_out" || true)"
if [[ -n "$tags" ]]; then
  printf '%s\n' "$lintian_out" >&2
  fail "lintian reports tags beside the overrides"
fi
while IFS= read -r override; do
  [[ -z "$override" || "$override" == \#* ]] && continue
  grep -qxF "O: $override" <<<"$lintian_out" ||
    fail "the lintian override '$override' is not used (lintian: $lintian_out)"
done <"$repo/packaging/lintian-overrides"
echo "check_package.sh: lintian --pedantic: no tag but $(grep -c '^O: ' <<<"$lintian_out") overrides"

# Hardening (dpkg-buildflags, hardening=+all): full RELRO with BIND_NOW, a
# position-independent executable, the stack protector and fortified calls.
for p in "${programs[@]}"; do
  bin="$build/$p"
  dynamic="$(readelf -dW "$bin")"
  [[ "$dynamic" =~ \(FLAGS\)[[:space:]]+BIND_NOW || "$dynamic" =~ \(FLAGS_1\).*NOW ]] ||
    fail "$p is not linked with -z now (no BIND_NOW)"
  [[ "$dynamic" =~ \(FLAGS_1\).*PIE ]] || fail "$p is not a position-independent executable"
  readelf -lW "$bin" | grep -q GNU_RELRO || fail "$p has no GNU_RELRO segment"
  [[ "$(readelf -hW "$bin")" =~ Type:[[:space:]]+DYN ]] || fail "$p is not of type DYN (PIE)"
  symbols="$(readelf --dyn-syms -W "$bin")"
  grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$p calls no fortified function (_FORTIFY_SOURCE)"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$p has no stack protector"
  echo "check_package.sh: $p: BIND_NOW, GNU_RELRO, PIE, stack protector; fortified:" \
    "$(grep -oE ' __[a-z_]+_chk@' <<<"$symbols" | sort -u | tr -d ' @' | paste -sd ' ')"
done

# 3. Its file list, then the files themselves, extracted.
listed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)"
[[ "$listed" == "$expected_list" ]] || {
  diff <(echo "$expected_list") <(echo "$listed") >&2 || true
  fail "dpkg-deb -c: the package's files differ from the expected ones"
}
dpkg-deb -x "$deb" "$scratch/extracted"
check_tree "$scratch/extracted" "dpkg-deb -x"
check_programs "$scratch/extracted" "dpkg-deb -x"

# 4. Install and remove with dpkg in a scratch root, with a database of its
# own beside it (the libraries it depends on are this machine's, not in that
# database).
root="$scratch/root"
db="$scratch/dpkg-db"
mkdir -p "$root" "$db/info" "$db/updates"
: >"$db/status"
dpkg_scratch() { dpkg --instdir="$root" --admindir="$db" --force-not-root "$@"; }
run_quietly check_package.sh dpkg_scratch --force-depends -i "$deb"
[[ "$(dpkg-query --admindir="$db" -W -f='${Status}' dacfg)" == "install ok installed" ]] ||
  fail "dpkg: dacfg is not installed after dpkg -i"
check_tree "$root" "dpkg -i"
check_programs "$root" "dpkg -i"
run_quietly check_package.sh dpkg_scratch --purge dacfg
left="$(find "$root" -mindepth 1 -printf '%P\n')"
[[ -z "$left" ]] || fail "dpkg --purge left: $left"
[[ -z "$(dpkg-query --admindir="$db" -W dacfg 2>/dev/null)" ]] || fail "dpkg --purge: dacfg still known"
echo "check_package.sh: dpkg -i and --purge in a scratch root: clean"
