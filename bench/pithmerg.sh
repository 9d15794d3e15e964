#!/usr/bin/env bash
# Times pithmerg against `cat QUOTES.ADD >> QUOTES` on a 100 MB QUOTES.ADD,
# each on fresh copies, best of a few runs; exits nonzero when pithmerg takes
# more than 3 x cat.
#   bench/pithmerg.sh [path to pithmerg]   (default: build/bin/pithmerg)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pithmerg=$(realpath "${1:-$root/build/bin/pithmerg}")
runs=5
max_ratio=3
records=530000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Records of three 60-character lines and "+", CR LF ended.
awk -v n="$records" 'BEGIN {
  pad = sprintf("%50s", ""); gsub(/ /, "~", pad)
  for (i = 1; i <= n; i++)
    printf "%07d a %s\r\n%07d b %s\r\n%07d c %s\r\n+\r\n", i, pad, i, pad, i, pad
}' >"$work/ADD"
head -c 189000 "$work/ADD" >"$work/BASE"
mkdir "$work/run"

now_ns() { date +%s%N; }

# Best wall time in seconds of `runs` runs of the command in a directory that
# holds fresh copies of QUOTES and QUOTES.ADD.
best_seconds() {
  local best="" start elapsed
  for ((i = 0; i < runs; i++)); do
    rm -f "$work"/run/*
    cp "$work/BASE" "$work/run/QUOTES"
    cp "$work/ADD" "$work/run/QUOTES.ADD"
    sync
    start=$(now_ns)
    (cd "$work/run" && "$@" >/dev/null)
    elapsed=$(($(now_ns) - start))
    if [[ -z $best || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

cat_s=$(best_seconds sh -c 'cat QUOTES.ADD >>QUOTES')
merge_s=$(best_seconds "$pithmerg")
expected=$(($(stat -c %s "$work/BASE") + $(stat -c %s "$work/ADD")))
if [[ -e $work/run/QUOTES.ADD || $(stat -c %s "$work/run/QUOTES") -ne $expected ]]; then
  echo "FAILED: pithmerg did not move QUOTES.ADD into QUOTES" >&2
  exit 1
fi
ratio=$(awk -v a="$merge_s" -v b="$cat_s" 'BEGIN { printf "%.2f", a / b }')

printf 'QUOTES.ADD %s bytes (%s records), best of %d runs\n' \
  "$(stat -c %s "$work/ADD")" "$records" "$runs"
printf '  cat >>    %8s s\n  pithmerg  %8s s\n  ratio     %8s  (target <= %s)\n' \
  "$cat_s" "$merge_s" "$ratio" "$max_ratio"

if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'; then
  echo "MISSED: pithmerg takes more than $max_ratio x cat" >&2
  exit 1
fi
