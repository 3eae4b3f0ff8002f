#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the source tarball of the committed tree (HEAD), dacfg-VERSION.tar.gz
# with the one directory dacfg-VERSION/, in build-package/ or the directory
# given with --output, and prints its path.
#
# VERSION is project()'s in CMakeLists.txt, the one source of the version:
# the latest entry of debian/changelog (upstream part) and the .Os line of
# each manual page must name it, or no tarball is made. The same commit gives
# the same bytes: git archive writes the files in the tree's order with the
# commit's time, owner root and modes 644 and 755, and gzip -n stores neither
# name nor time.
# Changes not committed are not in the tarball (a note says so).
#
#   scripts/release.sh [--output DIR]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/options.sh
source "$repo/scripts/lib/options.sh"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# shellcheck source=lib/version.sh
source "$repo/scripts/lib/version.sh"
output="$repo/build-package"
take_options release.sh "${BASH_SOURCE[0]}" output -- "$@"
# git archive; dpkg-parsechangelog (dpkg-dev).
ensure_packages release.sh git dpkg-dev

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

cd "$repo"
commit="$(git rev-parse --verify HEAD)" || fail "no commit to make a release of"
committed() { git show "$commit:$1"; }

version="$(committed CMakeLists.txt | project_version -)"
[[ -n "$version" ]] || fail "CMakeLists.txt: no 'project(dacfg VERSION X.Y.Z' line"

# debian/changelog's latest entry: [EPOCH:]UPSTREAM-REVISION.
debian_version="$(committed debian/changelog | changelog_field Version -)"
upstream="${debian_version#*:}"
upstream="${upstream%-*}"
[[ "$upstream" == "$version" ]] ||
  fail "debian/changelog's latest entry is $debian_version, not of version $version" \
    "(CMakeLists.txt): add an entry for it (dch -v $version-1)"
for page in man/dacfg.1 man/dacfg-tool.1; do
  os="$(committed "$page" | sed -n 's/^\.Os //p')"
  [[ "$os" == "dacfg $version" ]] || fail "$page: .Os is '$os', not 'dacfg $version'"
done

if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
  echo "release.sh: note: changes not committed are not in the tarball (it is $commit)" >&2
fi

mkdir -p "$output"
tarball="$output/dacfg-$version.tar.gz"
git -c tar.umask=0022 archive --format=tar --prefix="dacfg-$version/" "$commit" | gzip -9 -n >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
