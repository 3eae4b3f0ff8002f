#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the start of dacfg costs before the program's own work: `dacfg
# --version` as a whole process, for each build given (the shared C++
# runtime and the one linked in, say), side by side.
#
#   bench/start_cost.sh [--runs N] DACFG...   e.g. build-bench/dacfg build-bench/static-runtime/dacfg
#
# Printed for each build:
#   - processor time (task-clock) and page faults, from `perf stat`: N runs
#     (400), in 4 rounds that take turns with the other builds; the mean of
#     all runs and the range of the rounds' means;
#   - the dynamic loader's relocations, from LD_DEBUG=statistics;
#   - where the processor time goes, from `perf record` over N runs: each
#     shared object's share of the samples taken in the process;
#   - instructions, from `valgrind --tool=callgrind`: the whole process, the
#     loader's relocation, the shared libraries' initialisers (_dl_init), the
#     program's own static initialisers and main.
# A part whose tool is missing or refused prints "not available".
set -euo pipefail

runs=400
if [[ "${1:-}" == "--runs" ]]; then
  runs="$2"
  shift 2
fi
if (($# == 0)); then
  echo "usage: bench/start_cost.sh [--runs N] DACFG..." >&2
  exit 2
fi
binaries=()
for b in "$@"; do
  binaries+=("$(cd "$(dirname "$b")" && pwd)/$(basename "$b")")
done
rounds=4
per_round=$(((runs + rounds - 1) / rounds))
runs=$((per_round * rounds))

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Every run in an empty directory of its own: --version touches no file, and
# this keeps it so.
cd "$tmp"

echo "dacfg --version, the start's costs  $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
echo "  machine $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!binaries[@]}"; do
  echo "  build $((i + 1)): ${binaries[$i]}"
done
echo

have_perf=1
perf stat -e task-clock -x, -o "$tmp/probe" true >/dev/null 2>&1 || have_perf=0

echo "Processor time and page faults (perf stat, $runs runs of each in $rounds rounds, taking turns)"
if ((have_perf)); then
  for ((r = 0; r < rounds; r++)); do
    for i in "${!binaries[@]}"; do
      perf stat -r "$per_round" -x, -e task-clock,page-faults -o "$tmp/stat.$i.$r" \
        "${binaries[$i]}" --version >/dev/null
    done
  done
  for i in "${!binaries[@]}"; do
    # -x, gives "value,unit,event,..." for each event; the value is the
    # round's mean.
    cat "$tmp"/stat."$i".* | awk -F, -v build=$((i + 1)) '
      $3 == "task-clock" { t[++n] = $1 }
      $3 == "page-faults" { f[++m] = $1 }
      END {
        lo = hi = t[1]; st = 0
        for (k = 1; k <= n; k++) { st += t[k]; if (t[k] < lo) lo = t[k]; if (t[k] > hi) hi = t[k] }
        lf = hf = f[1]; sf = 0
        for (k = 1; k <= m; k++) { sf += f[k]; if (f[k] < lf) lf = f[k]; if (f[k] > hf) hf = f[k] }
        printf "  build %d: %.3f ms of processor time [rounds %.3f .. %.3f], %.0f page faults [%.0f .. %.0f]\n",
          build, st / n, lo, hi, sf / m, lf, hf
      }'
  done
else
  echo "  not available (perf stat, package linux-perf)"
fi
echo

echo "Relocations by the dynamic loader (LD_DEBUG=statistics)"
for i in "${!binaries[@]}"; do
  LD_DEBUG=statistics "${binaries[$i]}" --version 2>"$tmp/ld.$i" >/dev/null
  awk -v build=$((i + 1)) '
    /final number of relocations:/ { sym = $NF }
    /number of relative relocations:/ { rel = $NF }
    END {
      if (sym == "") print "  build " build ": not available"
      else printf "  build %d: %d symbol relocations, %d relative\n", build, sym, rel
    }' "$tmp/ld.$i"
done
echo

echo "Where the processor time goes (perf record, cpu-clock samples over $runs runs; share of the process's samples)"
for i in "${!binaries[@]}"; do
  # shellcheck disable=SC2016 # the loop's own shell expands them
  if ((have_perf)) && perf record -q -e cpu-clock -F 20000 -o "$tmp/rec.$i" -- \
    sh -c 'i=0; while [ "$i" -lt "$2" ]; do "$1" --version; i=$((i + 1)); done' sh \
    "${binaries[$i]}" "$runs" >/dev/null 2>"$tmp/rec.$i.err"; then
    # The samples of the measured process (its command name is the binary's
    # name), by shared object; the loop's shell is left out.
    perf report -i "$tmp/rec.$i" --stdio -q --sort comm,dso 2>/dev/null |
      awk -v build=$((i + 1)) -v comm="$(basename "${binaries[$i]}" | cut -c1-15)" '
        $2 == comm { p = $1; sub(/%/, "", p); share[$3] += p; total += p }
        END {
          if (total == 0) { print "  build " build ": not available"; exit }
          line = ""
          n = 0
          for (d in share) order[++n] = d
          for (a = 1; a <= n; a++)
            for (b = a + 1; b <= n; b++)
              if (share[order[b]] > share[order[a]]) { t = order[a]; order[a] = order[b]; order[b] = t }
          for (a = 1; a <= n && a <= 6; a++)
            line = line sprintf("%s%s %.1f%%", a > 1 ? ", " : "", order[a], 100 * share[order[a]] / total)
          print "  build " build ": " line
        }'
  else
    echo "  build $((i + 1)): not available (perf record)"
  fi
done
echo

echo "Instructions (valgrind --tool=callgrind, one run, inclusive counts)"
for i in "${!binaries[@]}"; do
  if command -v valgrind >/dev/null && valgrind --tool=callgrind \
    --callgrind-out-file="$tmp/cg.$i" "${binaries[$i]}" --version >/dev/null 2>&1; then
    callgrind_annotate --inclusive=yes --threshold=100 "$tmp/cg.$i" 2>/dev/null |
      awk -v build=$((i + 1)) '
        function count(s) { gsub(/,/, "", s); return s + 0 }
        /PROGRAM TOTALS/ { total = count($1) }
        /:_dl_relocate_object \[/ { reloc += count($1) }
        /:_dl_init \[/ { init += count($1) }
        /:_GLOBAL__sub_I_/ { own += count($1) }
        /:main \[/ { main_ += count($1) }
        END {
          printf "  build %d: %d in all; relocation %d, the libraries'\'' initialisers %d, the program'\''s static initialisers %d, main %d\n",
            build, total, reloc, init, own, main_
        }'
  else
    echo "  build $((i + 1)): not available (valgrind)"
  fi
done
