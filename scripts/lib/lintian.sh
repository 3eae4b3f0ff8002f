# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that check the packages: lintian_clean WHO CHANGES
# SOURCE runs lintian as a sponsor runs it on CHANGES (built from the source
# tree SOURCE) and returns non-zero, with lintian's report on standard error,
# when it shows any tag but the overrides of debian/, each with its reason
# (lintian reports an unused one as a tag of its own). Experimental tags are
# shown, not counted. The same overrides hold on every Debian release the
# package is built on: a tag that one release's lintian adds is fixed in the
# package, not overridden for that release; only an older lintian's word
# that it does not know the package's newer Standards-Version is let by.
#
# LEVELS (default EWIPC: errors, warnings, info, pedantic, classification)
# are the tags counted. The lintian of unstable, ahead of every release,
# asks in its info and pedantic tags for what the released tools cannot
# give yet (a newer debhelper compat level and policy, fields that an older
# dpkg needs): scripts/check_debian.sh counts only errors and warnings there.

lintian_clean() {
  local who="$1" changes="$2" source="$3" levels="${4:-EWIPC}" report tags shown
  report="$(lintian --pedantic --display-info --display-experimental --show-overrides \
    "$changes" 2>&1)" || true
  tags="$(grep -E "^[$levels]: " <<<"$report" || true)"
  shown="$(grep -E '^[EWIPC]: ' <<<"$report" | grep -vE "^[$levels]: " || true)"
  # The lintian of an older release knows no policy newer than its own: its
  # newer-standards-version says only that, and is shown, not counted.
  older="$(grep -E '^W: [^ ]+ source: newer-standards-version ' <<<"$tags" || true)"
  tags="$(grep -vE '^W: [^ ]+ source: newer-standards-version ' <<<"$tags" || true)"
  if [[ -n "$tags" ]]; then
    printf '%s\n' "$report" >&2
    # A misspelling in a program that no source holds is the compiler's: it
    # copies a literal of 17 to 32 bytes as overlapping 16-byte pieces.
    sed -n 's/^I: dacfg: spelling-error-in-binary \([^ ]*\) .*/\1/p' <<<"$tags" |
      while read -r word; do
        grep -rqw -- "$word" "$source/src" ||
          echo "$who: '$word' is in no source: a literal copied in pieces;" \
            "build it with append (see fatal_report.cpp) so that it stays whole" >&2
      done
    echo "$who: lintian $(lintian --version | sed 's/^[^0-9]*//') reports tags beside the" \
      "overrides on $(basename "$changes")" >&2
    return 1
  fi
  echo "$who: lintian $(lintian --version | sed 's/^[^0-9]*//') --pedantic on" \
    "$(basename "$changes"): no tag but $(grep -c '^O: ' <<<"$report") documented overrides"
  [[ -z "$older" ]] || echo "$who: this lintian is older than debian/control's policy: $older"
  if [[ -n "$shown" ]]; then
    echo "$who: tags shown, not counted here (only $levels are):"
    printf '%s\n' "$shown"
  fi
  if grep -q '^X: ' <<<"$report"; then
    echo "$who: lintian's experimental tags (not counted):"
    grep '^X: ' <<<"$report"
  fi
}
