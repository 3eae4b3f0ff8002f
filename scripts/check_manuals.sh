#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless both manual pages pass `mandoc -T lint` without an error or a
# warning. Style notes are shown too; only "referenced manual not found"
# (the other page is not installed on this machine yet) is let through.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
# groff-base: the groff that man on Debian renders with.
ensure_packages check_manuals.sh mandoc groff-base

pages=("$repo/man/dacfg.1" "$repo/man/dacfg-tool.1")
status=0
for page in "${pages[@]}"; do
  # Errors and warnings: -W warning makes mandoc exit non-zero on any.
  if ! mandoc -T lint -W warning "$page" 2>/dev/null; then
    status=1
  fi
  # Style notes (mandoc writes its messages on standard output; its notes
  # about this machine's manual database go to standard error).
  notes="$(mandoc -T lint -W style "$page" 2>/dev/null |
    grep ': STYLE: ' | grep -v -e 'referenced manual not found' || true)"
  if [[ -n "$notes" ]]; then
    printf '%s\n' "$notes"
    status=1
  fi
done
if ((status != 0)); then
  echo "check_manuals.sh: mandoc found faults in the manual pages" >&2
  exit 1
fi
# man on Debian renders with groff: its warnings count too.
for page in "${pages[@]}"; do
  warnings="$(groff -ww -z -mdoc "$page" 2>&1)"
  if [[ -n "$warnings" ]]; then
    printf '%s\n' "$warnings" >&2
    echo "check_manuals.sh: groff warns about $page" >&2
    exit 1
  fi
done
# The pages must also render: an empty rendering would pass the lint.
for page in "${pages[@]}"; do
  lines="$(mandoc -T ascii "$page" | wc -l)"
  if ((lines < 40)); then
    echo "check_manuals.sh: $page renders as only $lines lines" >&2
    exit 1
  fi
done
echo "check_manuals.sh: ${pages[*]##*/} are lint clean"
