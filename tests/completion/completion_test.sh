#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sources the bash completion of dacfg-tool and dacfg (completion/) and
# completes command lines as bash does when Tab is pressed at their end,
# checking what is offered. Also checks that the commands and options offered
# are exactly those the built programs' --help lists, and that the field
# names offered are the ones the tool accepts.
#
#   completion_test.sh COMPLETION_DIR DACFG_TOOL DACFG
# shellcheck source-path=SCRIPTDIR/../..
set -uo pipefail

completions="$1"
tool="$2"
dacfg="$3"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shellcheck source=completion/dacfg-tool
source "$completions/dacfg-tool" || exit 1
# shellcheck source=completion/dacfg
source "$completions/dacfg" || exit 1

# offered LINE: what Tab at the end of LINE offers, one word a line, sorted.
# LINE is split into words as readline splits it: at blanks, and at each =
# of --option=value, which becomes a word of its own.
offered() {
  local line="$1" function words=() word
  read -ra words <<<"${line//=/ = }"
  [[ $line == *" " ]] && words+=("")
  function="$(complete -p "${words[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')"
  [[ -n $function ]] || {
    echo "no completion function for ${words[0]}"
    return
  }
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="$line"
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  for word in "${COMPREPLY[@]}"; do
    echo "$word"
  done | sort
}

# expect LINE WORD...: Tab at the end of LINE offers exactly WORD... (none:
# nothing).
expect() {
  local line="$1" got want
  shift
  got="$(offered "$line")"
  want="$(printf '%s\n' "$@" | sed '/^$/d' | sort)"
  [[ $got == "$want" ]] || fail "'$line<Tab>' offered [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}

# includes LINE WORD...: Tab at the end of LINE offers at least WORD...
includes() {
  local line="$1" got word
  shift
  got="$(offered "$line")"
  for word in "$@"; do
    grep -qxF -- "$word" <<<"$got" || fail "'$line<Tab>' does not offer $word (offered: ${got//$'\n'/ })"
  done
}

site_fields=(bbs_name sysop_first_name sysop_last_name upload_toggle)
node_fields=(drop_file xmodem_send ymodem_send zmodem_send xmodem_receive ymodem_receive
  zmodem_receive)
mapfile -t all_nodes < <(seq 1 255)

# --- The cases, in a directory of known files.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dacfg-completion.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/door/nodes" "$scratch/dump"
touch "$scratch/door.json" "$scratch/door.txt" "$scratch/notes" "$scratch/door/export.json" \
  "$scratch/door/node file.json"
cd "$scratch" || exit 1

expect "dacfg-tool " show check get export import set copy-node schema door-password
expect "dacfg-tool s" show set schema
expect "dacfg-tool co" copy-node
expect "dacfg-tool -" -C --wait --no-backup -h --help --version
expect "dacfg-tool --wait 5 --no-backup s" show set schema
expect "dacfg-tool --wait=5 s" show set schema
expect "dacfg-tool --wait " ""
expect "dacfg-tool --v" --version
# After -C only directories (readline adds their slash).
expect "dacfg-tool -C " door dump
expect "dacfg-tool -C do" door
expect "dacfg-tool -C door ex" export
# The files and - for import; nothing after its file.
expect "dacfg-tool import " - door door.json door.txt dump notes
expect "dacfg-tool import door." door.json door.txt
expect "dacfg-tool door-password " door door.json door.txt dump notes
expect "dacfg-tool door-password door.json " ""
# With -C DIR, import's file is one of DIR: the tool reads a relative name
# there. Names are quoted for the shell; a directory keeps its slash.
expect "dacfg-tool -C door import " "- " "export.json " "node\ file.json " nodes/
expect "dacfg-tool -C door import no" "node\ file.json " nodes/
expect "dacfg-tool -C door --wait 3 import ex" "export.json "
expect "dacfg-tool -C door import export.json " ""
expect "dacfg-tool -C $scratch/door import ex" "export.json "
includes "dacfg-tool -C door import $scratch/door." "$scratch/door.json"
# get: site or node, the field, or the node and its field.
expect "dacfg-tool get " site node
expect "dacfg-tool get site " "${site_fields[@]}"
expect "dacfg-tool get node 25" 25 250 251 252 253 254 255
expect "dacfg-tool get node 7 " "${node_fields[@]}"
expect "dacfg-tool get node 7 drop_file " ""
expect "dacfg-tool get -" -h --help
expect "dacfg-tool show 25" 25 250 251 252 253 254 255
expect "dacfg-tool set node 7 drop_file -" --allow-control -h --help
expect "dacfg-tool import door.json " ""
# set: what, the field or the node, the node's field, nothing for a value.
expect "dacfg-tool set " site node
expect "dacfg-tool set site " "${site_fields[@]}"
expect "dacfg-tool set site sysop_" sysop_first_name sysop_last_name
expect "dacfg-tool set site upload_toggle " YES NO
expect "dacfg-tool set site bbs_name " ""
expect "dacfg-tool set node " "${all_nodes[@]}"
expect "dacfg-tool set node 25" 25 250 251 252 253 254 255
expect "dacfg-tool set node 9" 9 90 91 92 93 94 95 96 97 98 99
expect "dacfg-tool set node 0" ""
expect "dacfg-tool set node 26" 26
expect "dacfg-tool set node 7 " "${node_fields[@]}"
expect "dacfg-tool set node 7 z" zmodem_receive zmodem_send
expect "dacfg-tool -C door set node 7 drop_file " ""
expect "dacfg-tool set node 7 drop_file C:" ""
# copy-node: a node, then a node (or a range, typed), then nothing.
expect "dacfg-tool copy-node 1" 1 10 11 12 13 14 15 16 17 18 19 100 101 102 103 104 105 106 107 \
  108 109 110 111 112 113 114 115 116 117 118 119 120 121 122 123 124 125 126 127 128 129 130 131 \
  132 133 134 135 136 137 138 139 140 141 142 143 144 145 146 147 148 149 150 151 152 153 154 155 \
  156 157 158 159 160 161 162 163 164 165 166 167 168 169 170 171 172 173 174 175 176 177 178 179 \
  180 181 182 183 184 185 186 187 188 189 190 191 192 193 194 195 196 197 198 199
expect "dacfg-tool copy-node 1 25" 25 250 251 252 253 254 255
expect "dacfg-tool copy-node 1 2-32 " ""
expect "dacfg-tool copy-node 1 2-32 --" --drop-file --set --allow-control --help
expect "dacfg-tool import -" --replace -h --help
expect "dacfg-tool import --replace " - door door.json door.txt dump notes
# copy-node --set FIELD=PATTERN: the field with its =, nothing in the pattern.
expect "dacfg-tool copy-node 1 2-32 --set " drop_file= xmodem_send= ymodem_send= zmodem_send= \
  xmodem_receive= ymodem_receive= zmodem_receive=
expect "dacfg-tool copy-node 1 2-32 --set z" zmodem_send= zmodem_receive=
expect "dacfg-tool copy-node 1 2-32 --set zmodem_send=" ""
expect "dacfg-tool copy-node 1 2-32 --set zmodem_send=sz" ""
expect "dacfg-tool copy-node --set zmodem_send=sz{n} 1 25" 25 250 251 252 253 254 255
# An option's value is not a node: the pattern is skipped, in both spellings.
expect "dacfg-tool copy-node --drop-file X{n} 25" 25 250 251 252 253 254 255
expect "dacfg-tool copy-node --drop-file=X{n} 25" 25 250 251 252 253 254 255
expect "dacfg-tool copy-node 1 --drop-file X{n} 2-32 " ""
expect "dacfg-tool copy-node 1 2-32 --drop-file " ""
expect "dacfg-tool show 3 " ""
includes "dacfg-tool show -" --help
# dacfg's own options, and the character sets after --charset.
expect "dacfg -" -C -h --help --version --door --charset --drop-file --sysop-record --sysop-level \
  --sysop-name --trusted-caller --password-file --telnet --no-syslog
expect "dacfg --door --drop-file " door door.json door.txt dump notes
expect "dacfg --door --drop-file=door." door.json door.txt
expect "dacfg --door --sysop-level " ""
expect "dacfg --door --sysop-record=" ""
expect "dacfg --door --password-file=door." door.json door.txt
expect "dacfg -C " door dump
expect "dacfg -C door --d" --door --drop-file
expect "dacfg --door --charset=a" ascii
expect "dacfg --charset " utf-8 cp437 ascii
expect "dacfg --charset c" cp437
expect "dacfg --charset=" utf-8 cp437 ascii
expect "dacfg --charset=u" utf-8
expect "dacfg --v" --version

# --- What the built programs accept is offered.
# options_in_help TEXT: the options of the "Options:" section of a --help.
options_in_help() {
  sed -n '/^Options:/,/^$/p' <<<"$1" | grep -oE '^  -[-A-Za-z]+(, -[-A-Za-z]+)?' |
    tr ',' '\n' | tr -d ' '
}
help="$("$tool" --help)" || fail "dacfg-tool --help failed"
commands="$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z][-a-z]*\).*/\1/p' | uniq)"
[[ -n $commands ]] || fail "dacfg-tool --help lists no commands"
mapfile -t listed < <(printf '%s\n' "$commands")
expect "dacfg-tool " "${listed[@]}"
mapfile -t listed < <(options_in_help "$help")
expect "dacfg-tool -" "${listed[@]}"
for command in $commands; do
  words=("$command")
  [[ $command == get || $command == set ]] && words+=(node)
  command_help="$("$tool" "${words[@]}" --help)" || fail "dacfg-tool ${words[*]} --help failed"
  mapfile -t listed < <(options_in_help "$command_help")
  expect "dacfg-tool ${words[*]} -" "${listed[@]}"
done
# The field names: those the tool's get and set commands accept, as their
# help lists them ("FIELD  a, b or c", on as many lines as it takes), in
# that order.
fields_in_help() {
  "$tool" "$1" "$2" --help |
    awk '/^  FIELD / { on = 1; sub(/^  FIELD/, ""); print; next } on && /^    / { print; next }
         { on = 0 }' |
    tr -s ' \n' ' ' | sed 's/ or /, /; s/,//g; s/^ //; s/ $//'
}
for command in get set; do
  [[ "$(fields_in_help "$command" site)" == "${site_fields[*]}" ]] ||
    fail "dacfg-tool $command site takes '$(fields_in_help "$command" site)'," \
      "the completion '${site_fields[*]}'"
  [[ "$(fields_in_help "$command" node)" == "${node_fields[*]}" ]] ||
    fail "dacfg-tool $command node takes '$(fields_in_help "$command" node)'," \
      "the completion '${node_fields[*]}'"
done
dacfg_help="$("$dacfg" --help)" || fail "dacfg --help failed"
mapfile -t listed < <(grep -oE '^  -[-A-Za-z]+(, -[-A-Za-z]+)?' <<<"$dacfg_help" | tr ',' '\n' |
  tr -d ' ')
((${#listed[@]} >= 2)) || fail "dacfg --help lists ${#listed[@]} options"
expect "dacfg -" "${listed[@]}"

if ((failures > 0)); then
  echo "completion_test.sh: $failures failures (a new command, option or field of the programs" \
    "goes into completion/dacfg-tool or completion/dacfg too)" >&2
  exit 1
fi
echo "completion_test.sh: every case passed"
