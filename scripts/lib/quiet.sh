# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts: run_quietly WHO COMMAND... runs the command with its
# output kept in a log. Success prints nothing; on failure the whole output
# is shown on standard error, so a missing package or a compiler error is
# never swallowed, and the status of the command is returned.

run_quietly() {
  local who="$1"
  shift
  local log status=0
  log="$(mktemp "${TMPDIR:-/tmp}/dacfg-quiet.XXXXXX")"
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    {
      echo "$who: failed ($status): $*"
      cat "$log"
    } >&2
  fi
  rm -f "$log"
  return "$status"
}

# stage WHO TEXT...: one line of progress, with the time the calling script
# has been working (bash's SECONDS) in front, so a long step is never silent.
stage() {
  local who="$1"
  shift
  printf '%s: [%d:%02d] %s\n' "$who" $((SECONDS / 60)) $((SECONDS % 60)) "$*"
}
