# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that take options. take_options WHO SCRIPT NAME...
# -- ARG... reads --NAME VALUE and --NAME=VALUE for each NAME given, setting
# the shell variable of that name (dashes as underscores); -h or --help prints
# the usage lines of SCRIPT's header comment (those that begin "#   ") and
# exits 0; anything else is refused with the usage and status 2.

take_options() {
  local who="$1" script="$2" name arg
  local known=()
  shift 2
  while [[ "$1" != -- ]]; do
    known+=("$1")
    shift
  done
  shift
  while (($#)); do
    arg="$1"
    if [[ "$arg" == -h || "$arg" == --help ]]; then
      sed -n 's/^#   //p' "$script"
      exit 0
    fi
    for name in "${known[@]}"; do
      if [[ "$arg" == "--$name" ]]; then
        (($# >= 2)) || {
          echo "$who: --$name needs a value" >&2
          exit 2
        }
        printf -v "${name//-/_}" '%s' "$2"
        shift 2
        continue 2
      elif [[ "$arg" == "--$name="* ]]; then
        printf -v "${name//-/_}" '%s' "${arg#--"$name"=}"
        shift
        continue 2
      fi
    done
    echo "$who: unknown argument '$arg'" >&2
    sed -n 's/^#   //p' "$script" >&2
    exit 2
  done
}
