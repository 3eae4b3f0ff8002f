#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when shellcheck finds anything in the shell scripts: scripts/, .ci/run,
# bench/*.sh, the bash completion (completion/) and its test, the scripts'
# tests (tests/scripts/), the door's example launcher (docs/examples/), and
# the package's emulator lookup and autopkgtest (debian/emulator,
# debian/tests/e2e).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"
ensure_packages check_shell.sh shellcheck
cd "$repo"
files=(scripts/*.sh scripts/lib/*.sh .ci/run bench/*.sh completion/* tests/completion/*.sh
  tests/scripts/*.sh docs/examples/*.sh debian/emulator debian/tests/e2e cmake/*.sh)
# -x -P SCRIPTDIR: follow each sourced file, named relative to its script.
shellcheck -x -P SCRIPTDIR "${files[@]}"
echo "check_shell.sh: ${#files[@]} shell files are shellcheck clean"
