#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the pictures of the screens in docs/images/: builds dacfg and the
# capture tool (build-test/), runs the real program in a pseudo-terminal under
# libvterm (tools/screen_capture.cpp), writes the main menu, the Site Info
# and Node Setup screens and a documentation page as PC text-mode images
# (code page 437 glyph and attribute bytes, .BIN) and renders each with
# ansilove's VGA font to a PNG. Missing packages are installed when run as
# root (named otherwise); the build is quiet unless it fails.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-test"
images="$repo/docs/images"
jobs="${DACFG_JOBS:-$(nproc)}"
# shellcheck source=lib/packages.sh
source "$repo/scripts/lib/packages.sh"

ensure_packages screenshots.sh "${DACFG_TEST_PACKAGES[@]}" ansilove
run_quietly screenshots.sh cmake -S "$repo" --preset test
run_quietly screenshots.sh cmake --build "$build" --target dacfg dacfg_screen_capture -j"$jobs"

screens="$build/screens"
rm -rf "$screens"
"$build/dacfg_screen_capture" "$build/dacfg" "$screens"

mkdir -p "$images"
for name in main_menu site_info node_setup documentation; do
  bin="$screens/$name.bin"
  size="$(stat -c %s "$bin")"
  if ((size != 4000)); then
    echo "screenshots.sh: $bin holds $size bytes, not 25 rows of 160" >&2
    exit 1
  fi
  run_quietly screenshots.sh ansilove -q -t bin -c 80 -f 80x25 -o "$images/$name.png" "$bin"
  echo "screenshots.sh: docs/images/$name.png"
done
