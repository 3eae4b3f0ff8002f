#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless licensecheck finds the MIT licence in every committed file
# that takes comments (its SPDX-License-Identifier line), and unless LICENSE
# and debian/copyright grant the same. The files that take no comments (the
# data below) are covered by debian/copyright's "Files: *" paragraph.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
ensure_packages check_licence.sh licensecheck git
cd "$repo"

# Data without a comment syntax: JSON, pictures, golden screens, fuzz inputs,
# benchmark results, the sample drop files, and debian/'s changelog and
# source format.
data='(\.json|\.png|\.golden)$|^fuzz/corpus/|^bench/(RESULTS|slow_line_before)\.txt$|^docs/examples/[A-Z0-9]+\.SYS$|^debian/(changelog|source/format)$'

# Every file (--check '.*'), the dotfiles too (--ignore matches nothing).
unlicensed="$(git ls-files -z | xargs -0 licensecheck --check '.*' --ignore '^$' --machine |
  awk -F'\t' '$2 != "MIT License" {print $1}' | grep -Ev "$data" || true)"
if [[ -n "$unlicensed" ]]; then
  printf '%s\n' "$unlicensed" >&2
  echo "check_licence.sh: licensecheck finds no MIT licence in the files above: give each an" \
    "SPDX-License-Identifier: MIT line in its comment syntax" >&2
  exit 1
fi

# The grant of LICENSE is debian/copyright's Expat text, word for word.
words() { tr -s '[:space:]' '\n' | grep -v -e '^\.$' -e '^$'; }
grant="$(sed -n '/^Permission is hereby granted/,$p' LICENSE | words)"
expat="$(awk '/^License: Expat$/ {text = 1; next} text && /^ / {print; next} {text = 0}' \
  debian/copyright | words)"
if [[ "$grant" != "$expat" ]]; then
  diff <(echo "$grant") <(echo "$expat") >&2 || true
  echo "check_licence.sh: LICENSE (<) and debian/copyright's Expat text (>) differ" >&2
  exit 1
fi
echo "check_licence.sh: $(git ls-files | wc -l) files: the MIT licence in each that takes" \
  "comments; LICENSE and debian/copyright agree"
