#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layer check, run by the build as the compiler launcher of every target
# that compiles against an include tree (cmake/layers.cmake):
#
#   check_opened_headers.sh RULES COMPILER ARG...
#
# It runs the compiler, then reads the dependency file the compiler wrote
# (-MD): every file it opened, whatever path the #include took to it. Each
# one, resolved through the tree's links, must lie in a folder the target
# may use, in the build directory, or outside the source tree (the system's
# headers); a system library's headers only where a row of the table names
# the library. On a file that breaks the rules it names the target, the
# source, the file and the row, removes the object and fails, so the next
# build checks it again. When the compiler fails, it runs the preprocessor
# once more with every folder behind the target's own tree, so that an
# include that goes the wrong way is told as the rule it breaks rather than
# as a missing file. RULES is written by the configure step (bash): it sets
# target, who, row, uses, folders, libraries and the rest used below.
# shellcheck disable=SC2154
set -uo pipefail

rules_file=$1
shift
# shellcheck source=/dev/null
source "$rules_file"

object=""
depfile=""
source=""
previous=""
for arg in "$@"; do
  case $previous in
    -o) object=$arg ;;
    -MF) depfile=$arg ;;
    -c) source=$arg ;;
  esac
  previous=$arg
done
compile=("$@")
if [[ -z $depfile ]]; then
  depfile="$object.d"
  compile+=(-MD -MF "$depfile")
fi

# The paths a dependency file names (make syntax: "object: file file \").
opened_files() {
  local text word
  text=$(<"$1") || return 1
  text=${text//$'\\\n'/ }
  text=${text//$'\n'/ }
  text=${text//'\ '/$'\x01'}
  local -a words
  read -ra words <<<"$text"
  for word in "${words[@]}"; do
    [[ $word == *: ]] && continue
    word=${word//$'\x01'/ }
    printf '%s\n' "${word//'$$'/$}"
  done
}

# How a file is named in a message: from the top of the source tree.
shown() {
  case $1 in
    "$binary_dir"/layers/headers/*) local name=${1#"$binary_dir"/layers/headers/}; printf '%s' "${name%.cpp}" ;;
    "$source_dir"/*) printf '%s' "${1#"$source_dir"/}" ;;
    *) printf '%s' "$1" ;;
  esac
}

# "a, b and c"
joined() {
  local out="" i
  for ((i = 1; i <= $#; i++)); do
    if ((i == 1)); then out=${!i}
    elif ((i == $#)); then out+=" and ${!i}"
    else out+=", ${!i}"
    fi
  done
  printf '%s' "$out"
}

# The system libraries' headers, by file name and by folder.
declare -A library_of_name=() library_of_folder=()
for library in "${system_libraries[@]}"; do
  headers="library_headers_$library"
  for header in ${!headers}; do
    case $header in
      */) library_of_folder[$header]=$library ;;
      *) library_of_name[$header]=$library ;;
    esac
  done
done

# Sets library to the system library whose header FILE (as opened, and
# resolved) is, or to nothing.
system_library() {
  library=${library_of_name[${1##*/}]:-${library_of_name[${2##*/}]:-}}
  [[ -n $library ]] && return
  local folder
  for folder in "${!library_of_folder[@]}"; do
    if [[ $1 == */"$folder"* || $2 == */"$folder"* ]]; then
      library=${library_of_folder[$folder]}
      return
    fi
  done
}

# Prints a line for each folder or library DEPFILE's files may not be in
# (the first file opened there, the one the source reached for); fails if any.
check_depfile() {
  local -a opened resolved
  mapfile -t opened < <(opened_files "$1")
  if ((${#opened[@]} == 0)); then
    echo "$target: no dependency file $1 for $source: the layer check cannot run" >&2
    return 1
  fi
  mapfile -t resolved < <(realpath -m -- "${opened[@]}")
  local source_real
  source_real=$(realpath -- "$source")
  local own_folder=${source_real%/*}
  local broken=0 i file folder library
  local -A told=()
  for ((i = 0; i < ${#resolved[@]}; i++)); do
    file=${resolved[i]}
    # What the build wrote is the build's, unless it builds in the tree.
    [[ $binary_dir != "$source_dir" && $file == "$binary_dir"/* ]] && continue
    case $file in
      "$own_folder"/*) continue ;;
      "$source_dir"/*)
        local allowed=0
        for folder in "${folders[@]}"; do
          [[ $file == "$folder"/* ]] && { allowed=1; break; }
        done
        ((allowed)) && continue
        folder=${file#"$source_dir"/}
        [[ $folder == src/* ]] && folder=${folder#src/}
        folder=${folder%/*}
        [[ -n ${told[$folder]:-} ]] && continue
        told[$folder]=1
        echo "$target: $(shown "$source_real") opened $(shown "$file"): $who may use" \
          "$(joined "${uses[@]}"), not $folder (cmake/layers.cmake: \"$row\")" >&2
        broken=1
        ;;
      *)
        system_library "${opened[i]}" "$file"
        [[ -z $library || " ${libraries[*]} " == *" $library "* || -n ${told[$library]:-} ]] && continue
        told[$library]=1
        local layers_of="library_layers_$library" rows_of="library_rows_$library"
        # shellcheck disable=SC2086 # a list of layer names
        echo "$target: $(shown "$source_real") opened ${opened[i]}: only" \
          "$(joined ${!layers_of}) may use $library (cmake/layers.cmake: ${!rows_of})" >&2
        broken=1
        ;;
    esac
  done
  return $broken
}

"${compile[@]}"
status=$?
if ((status == 0)); then
  if ! check_depfile "$depfile"; then
    rm -f -- "$object"
    exit 1
  fi
  exit 0
fi

# The compiler failed: was it at a folder the target may not see?
scratch=$(mktemp) || exit "$status"
trap 'rm -f -- "$scratch"' EXIT
preprocess=()
previous=""
for arg in "${compile[@]}"; do
  case $previous in
    -o) arg=/dev/null ;;
    -MF) arg=$scratch ;;
  esac
  preprocess+=("$arg")
  previous=$arg
done
if "${preprocess[@]}" -E -I"$every_tree" >/dev/null 2>&1; then
  check_depfile "$scratch"
fi
exit "$status"
