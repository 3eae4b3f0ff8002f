#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs lintian_clean (scripts/lib/lintian.sh) on the reports of a stand-in
# lintian: the overrides alone pass; any counted tag fails, an unused
# override's tag too; an older lintian's newer-standards-version passes and
# is said; with levels EW an info or pedantic tag passes and is shown, while
# a warning still fails; experimental tags are never counted.
#
#   lintian_clean_test.sh LINTIAN_SH
set -uo pipefail

library="$1"
failures=0
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lintian-clean.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The stand-in prints $scratch/report for a check and a version for
# --version, as lintian does.
mkdir -p "$scratch/bin" "$scratch/source/src"
cat >"$scratch/bin/lintian" <<EOF
#!/bin/sh
[ "\$1" = --version ] && { echo "Lintian v9.9.9"; exit 0; }
cat "$scratch/report"
EOF
chmod +x "$scratch/bin/lintian"
export PATH="$scratch/bin:$PATH"
# shellcheck source=../../scripts/lib/lintian.sh
source "$library"

override='O: dacfg source: no-homepage-field'
# expect STATUS WORDS LEVELS REPORT-LINE...: lintian_clean's status on that
# report, and WORDS in what it printed.
expect() {
  local want="$1" words="$2" levels="$3" out status
  shift 3
  printf '%s\n' "$@" >"$scratch/report"
  out="$(lintian_clean test x_1_amd64.changes "$scratch/source" ${levels:+"$levels"} 2>&1)"
  status=$?
  if ((status != want)); then
    fail "[$*] with levels '$levels': status $status, not $want; it said: $out"
  elif [[ "$out" != *"$words"* ]]; then
    fail "[$*] with levels '$levels': '$words' not in: $out"
  fi
}

expect 0 "no tag but 1 documented overrides" "" "$override"
expect 0 "experimental tags (not counted)" "" "$override" \
  'X: dacfg source: very-long-line-length-in-source-file 543 > 512 [README.md:1]'
expect 1 "reports tags beside the overrides" "" "$override" \
  'I: dacfg source: upstream-metadata-missing-repository [debian/upstream/metadata]'
expect 1 "reports tags beside the overrides" "" \
  'I: dacfg source: unused-override no-homepage-field'
expect 1 "reports tags beside the overrides" "" "$override" \
  'P: dacfg source: redundant-priority-optional-field [debian/control:4]'
expect 0 "older than debian/control's policy" "" "$override" \
  'W: dacfg source: newer-standards-version 4.7.2 (current is 4.6.2)'
# Only that tag is let by: another warning beside it still fails.
expect 1 "reports tags beside the overrides" "" \
  'W: dacfg source: newer-standards-version 4.7.2 (current is 4.6.2)' \
  'W: dacfg: binary-without-manpage [usr/bin/dacfg]'
expect 0 "tags shown, not counted here (only EW are)" EW "$override" \
  'I: dacfg source: out-of-date-standards-version 4.7.2 (current is 4.7.4)' \
  'P: dacfg source: package-uses-old-debhelper-compat-version 13'
expect 1 "reports tags beside the overrides" EW "$override" \
  'W: dacfg: binary-without-manpage [usr/bin/dacfg]'
expect 1 "reports tags beside the overrides" EW 'E: dacfg: no-copyright-file'

if ((failures > 0)); then
  echo "lintian_clean_test.sh: $failures failures" >&2
  exit 1
fi
echo "lintian_clean_test.sh: every case passed"
