#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on a commit after BASE that breaks the project's commit rules: a
# subject (the first paragraph of the message) longer than 72 characters, or
# a merge commit (a branch is brought up to date with `git rebase main`, never
# by merging main into it, and lands on main by fast-forward). Names each
# such commit.
#
#   scripts/check_commits.sh [-C DIR] BASE [REV]
#
# checks the commits of REV (default HEAD) that BASE does not hold, in the
# repository of DIR (default: this checkout). A shallow clone that lacks BASE
# cannot be checked: that is said, and the check passes; in a full clone a
# BASE that is not there, or is not an ancestor of REV, is a failure.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
ensure_packages check_commits.sh git

usage() {
  echo "usage: check_commits.sh [-C DIR] BASE [REV]" >&2
  exit 2
}

dir="$repo"
if [[ "${1:-}" == "-C" ]]; then
  (($# >= 2)) || usage
  dir="$2"
  shift 2
fi
(($# == 1 || $# == 2)) || usage
base="$1"
rev="${2:-HEAD}"
max=72
# Subjects are counted in characters, not bytes.
export LC_ALL=C.UTF-8

git() { command git -C "$dir" "$@"; }

shallow="$(git rev-parse --is-shallow-repository)"
if ! git rev-parse --quiet --verify "$rev^{commit}" >/dev/null; then
  echo "check_commits.sh: $rev is not a commit of $dir" >&2
  exit 1
fi
base_commit=""
if ! base_commit="$(git rev-parse --quiet --verify "$base^{commit}")" ||
  ! git merge-base --is-ancestor "$base_commit" "$rev"; then
  if [[ "$shallow" == true ]]; then
    echo "check_commits.sh: this clone is shallow and does not hold $base in the history" \
      "of $rev: the commit rules are not checked (git fetch --unshallow to check them)"
    exit 0
  fi
  if [[ -z "${base_commit:-}" ]]; then
    echo "check_commits.sh: $base is not a commit in the history of $rev" >&2
  else
    echo "check_commits.sh: $base is not a commit in the history of $rev" \
      "(a branch is checked after git rebase $base)" >&2
  fi
  exit 1
fi

status=0
count=0
while IFS= read -r -d '' entry; do
  count=$((count + 1))
  hash="${entry%% *}"
  rest="${entry#* }"
  parents="${rest%%|*}"
  subject="${rest#*|}"
  if ((${#subject} > max)); then
    echo "check_commits.sh: ${hash:0:12}: the subject has ${#subject} characters, more than" \
      "$max: $subject" >&2
    status=1
  fi
  read -r -a parent_list <<<"$parents"
  if ((${#parent_list[@]} > 1)); then
    echo "check_commits.sh: ${hash:0:12}: a merge commit ($subject): rebase the branch on" \
      "main instead of merging main into it" >&2
    status=1
  fi
done < <(git log -z --format='%H %P|%s' "$base_commit..$rev")

if ((status != 0)); then
  echo "check_commits.sh: commits after $base break the rules above (CONTRIBUTING.md)" >&2
  exit 1
fi
echo "check_commits.sh: the $count commits after $base keep the commit rules"
