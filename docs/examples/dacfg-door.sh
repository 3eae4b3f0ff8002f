#!/bin/sh
# SPDX-License-Identifier: MIT
# The door entry of a BBS: runs dacfg as a door for the caller the BBS's
# drop file names. Give the BBS this script's path and the node's drop file
# as the door's command line, for example
#
#   /srv/bbs/door/dacfg-door.sh /bbs/node1/door32.sys
#
# and set the three names below for the machine.
set -eu

# Where the door keeps DA.CFG and Node.cfg.
door_dir=/srv/bbs/door
# The door password's hash (dacfg-tool door-password), or empty for none.
password_file=/srv/bbs/door/door.pw
# Where the door's standard error goes: one line for each refusal or
# failure (and with --no-syslog the log of every caller).
error_log=/var/log/bbs/dacfg-door.log

drop_file=${1:?usage: dacfg-door.sh DROP-FILE}
set -- --door --drop-file="$drop_file" -C "$door_dir"
[ -n "$password_file" ] && set -- "$@" --password-file="$password_file"
exec dacfg "$@" 2>>"$error_log"
