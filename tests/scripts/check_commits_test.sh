#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs scripts/check_commits.sh on scratch repositories: a subject of 72
# characters passes and one of 73 fails, also when its first paragraph runs
# over two lines or its characters are not ASCII; a merge of main into a
# branch fails; commits before BASE are not looked at; a full clone without
# BASE fails, and a shallow clone without it says so and passes.
#
#   check_commits_test.sh CHECK_COMMITS
set -uo pipefail

check="$1"
failures=0
scratch="$(mktemp -d "${TMPDIR:-/tmp}/check-commits.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect STATUS WORDS DESCRIPTION -- ARG...: runs the check and compares its
# exit status, and finds WORDS in what it printed.
expect() {
  local want="$1" words="$2" what="$3"
  shift 4
  local out status
  out="$("$check" "$@" 2>&1)"
  status=$?
  if ((status != want)); then
    fail "$what: status $status, not $want; it said: $out"
  elif [[ "$out" != *"$words"* ]]; then
    fail "$what: '$words' not in: $out"
  fi
}

export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.invalid
export GIT_CONFIG_NOSYSTEM=1 HOME="$scratch"
repo="$scratch/repo"
g() { git -C "$repo" "$@" >/dev/null 2>&1; }
made=0
# commit SUBJECT: a commit of a new file, so that branches merge cleanly.
commit() {
  made=$((made + 1))
  echo "$made" >"$repo/file$made"
  g add "file$made"
  g commit -q -m "$1"
}

git init -q -b main "$repo"
commit "$(printf 'x%.0s' {1..90})"  # before BASE: not looked at
g tag base
s72="$(printf 'a%.0s' {1..72})"
commit "$s72"
expect 0 "1 commits" "a subject of 72 characters" -- -C "$repo" base
expect 0 "keep the commit rules" "the default REV is HEAD" -- -C "$repo" base HEAD

g checkout -q -b long
commit "${s72}b"
expect 1 "73 characters" "a subject of 73 characters" -- -C "$repo" base
commit_hash="$(git -C "$repo" rev-parse --short=12 HEAD)"
expect 1 "$commit_hash" "the failing commit is named" -- -C "$repo" base
expect 0 "keep" "a REV before the long subject" -- -C "$repo" base main

g checkout -q main
g checkout -q -b wrapped
commit "$(printf 'First line of a subject that goes on\nand on past the end of the first line')"
expect 1 "more than 72" "a first paragraph over two lines is one subject" -- -C "$repo" base

g checkout -q main
g checkout -q -b wide
commit "Ünïcödé subject: $(printf 'é%.0s' {1..50})"
expect 0 "keep" "72 characters of more bytes" -- -C "$repo" base

g checkout -q main
g checkout -q -b feature
commit "Feature work"
g checkout -q main
commit "Main moves on"
g checkout -q feature
g merge -q --no-edit main || fail "the scratch merge failed"
expect 1 "a merge commit" "main merged into a branch" -- -C "$repo" base
expect 1 "Merge branch 'main' into feature" "the merge is named" -- -C "$repo" base
g checkout -q main
g checkout -q -b rebased feature~1
g rebase -q main || fail "the scratch rebase failed"
expect 0 "keep" "the same branch rebased on main" -- -C "$repo" base

expect 1 "not a commit in the history" "a BASE that is not there" -- -C "$repo" 0123456789abcdef
expect 1 "not a commit in the history" "a BASE that is not an ancestor" -- -C "$repo" feature main
expect 2 "usage" "no BASE" -- -C "$repo"

git clone -q --depth 1 "file://$repo" "$scratch/shallow" 2>/dev/null
expect 0 "shallow" "a shallow clone without BASE" -- -C "$scratch/shallow" base
git clone -q "file://$repo" "$scratch/full" 2>/dev/null
git -C "$scratch/full" tag -d base >/dev/null 2>&1
expect 1 "not a commit in the history" "a full clone without BASE" -- -C "$scratch/full" base

if ((failures > 0)); then
  echo "check_commits_test.sh: $failures failures" >&2
  exit 1
fi
echo "check_commits_test.sh: every case as expected"
