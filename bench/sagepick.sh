#!/usr/bin/env bash
# Times sagepick against `wc -l` on a 200 MB QUOTES and measures its peak
# memory on that one and on a 2 MB one; exits nonzero when a target is missed.
#   bench/sagepick.sh [path to sagepick]   (default: build/bin/sagepick)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sagepick=$(realpath "${1:-$root/build/bin/sagepick}")
runs=5
max_ratio=2.5
max_rss_kb=8192
if [[ ! -x /usr/bin/time ]]; then
  echo "needs /usr/bin/time for the peak memory (Debian package: time)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Records of three 60-character lines and "+", CR LF ended.
make_quotes() {
  awk -v n="$2" 'BEGIN {
    pad = sprintf("%50s", ""); gsub(/ /, "~", pad)
    for (i = 1; i <= n; i++)
      printf "%07d a %s\r\n%07d b %s\r\n%07d c %s\r\n+\r\n", i, pad, i, pad, i, pad
  }' >"$1/QUOTES"
  printf '2\r\nBOTH\r\n' >"$1/SAGEPICK.CNF"
}

now_ns() { date +%s%N; }

# Best wall time in seconds of `runs` runs of the command, in directory $1.
best_seconds() {
  local dir=$1 best="" start elapsed
  shift
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    (cd "$dir" && "$@" >/dev/null)
    elapsed=$(($(now_ns) - start))
    if [[ -z $best || $elapsed -lt $best ]]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# Peak resident set in kB of one sagepick run in directory $1.
peak_rss_kb() {
  (cd "$1" && /usr/bin/time -v "$sagepick" 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

mkdir "$work/big" "$work/small"
make_quotes "$work/big" 1100000
make_quotes "$work/small" 11000
cat "$work/big/QUOTES" "$work/small/QUOTES" >/dev/null

wc_s=$(best_seconds "$work/big" wc -l QUOTES)
sage_s=$(best_seconds "$work/big" "$sagepick")
ratio=$(awk -v a="$sage_s" -v b="$wc_s" 'BEGIN { printf "%.2f", a / b }')
rss_big=$(peak_rss_kb "$work/big")
rss_small=$(peak_rss_kb "$work/small")

printf 'QUOTES %s bytes (%s records), best of %d runs\n' \
  "$(stat -c %s "$work/big/QUOTES")" 1100000 "$runs"
printf '  wc -l     %8s s\n  sagepick  %8s s\n  ratio     %8s  (target <= %s)\n' \
  "$wc_s" "$sage_s" "$ratio" "$max_ratio"
printf 'peak RSS: %s kB on 200 MB, %s kB on 2 MB  (target < %s kB)\n' \
  "$rss_big" "$rss_small" "$max_rss_kb"

status=0
if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'; then
  echo "MISSED: sagepick takes more than $max_ratio x wc -l" >&2
  status=1
fi
for rss in "$rss_big" "$rss_small"; do
  if ((rss >= max_rss_kb)); then
    echo "MISSED: peak RSS $rss kB" >&2
    status=1
  fi
done
exit $status
