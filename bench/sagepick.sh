#!/usr/bin/env bash
# Times sagepick on a 2 GB QUOTES against `cat` of the file (the read limit)
# and `wc -l`, in interleaved rounds, and takes the median of each; measures
# its peak memory on that one and on a 2 MB one. Exits nonzero when a target
# is missed.
#   bench/sagepick.sh [path to sagepick] [megabytes]   (default: build/bin/sagepick 2048)
# A directory without room for the file gets the largest that fits (said so);
# $TMPDIR chooses where it goes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sagepick=$(realpath "${1:-$root/build/bin/sagepick}")
megabytes=${2:-2048}
rounds=11
max_cat_ratio=2.0
max_wc_ratio=2.5
max_rss_kb=8192
if [[ ! -x /usr/bin/time ]]; then
  echo "needs /usr/bin/time for the peak memory (Debian package: time)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/bench/timing.sh"

# Leaves a quarter of the free room, and 256 MB, to others.
room_mb=$(($(df -Pk "$work" | awk 'NR == 2 { print $4 }') / 1024 * 3 / 4 - 256))
if ((room_mb < megabytes)); then
  echo "only room for $room_mb MB in $work: QUOTES is that large" >&2
  megabytes=$room_mb
fi

mkdir "$work/big" "$work/small"
# Records of 189 bytes.
records=$((megabytes * 1024 * 1024 / 189))
make_records "$work/big/QUOTES" "$records"
make_records "$work/small/QUOTES" 11000
for dir in big small; do printf '2\r\nBOTH\r\n' >"$work/$dir/SAGEPICK.CNF"; done
cat "$work/big/QUOTES" "$work/small/QUOTES" >/dev/null

# Interleaved, so that what else loads the machine falls on all three alike.
# The second pass starts at a record the first noted, near the one drawn, so
# a run takes about one pass whichever is drawn: the runs are taken as drawn.
declare -a cat_us wc_us sage_us
cd "$work/big"
for ((i = 0; i < rounds; i++)); do
  cat_us+=("$(elapsed_us cat QUOTES)")
  wc_us+=("$(elapsed_us wc -l QUOTES)")
  sage_us+=("$(elapsed_us "$sagepick")")
done
cd "$root"
cat_s=$(median_seconds "${cat_us[@]}")
wc_s=$(median_seconds "${wc_us[@]}")
sage_s=$(median_seconds "${sage_us[@]}")
cat_ratio=$(ratio "$sage_s" "$cat_s")
wc_ratio=$(ratio "$sage_s" "$wc_s")

# Peak resident set in kB of one sagepick run in directory $1.
peak_rss_kb() {
  (cd "$1" && /usr/bin/time -v "$sagepick" 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}
rss_big=$(peak_rss_kb "$work/big")
rss_small=$(peak_rss_kb "$work/small")

printf 'QUOTES %s bytes (%s records), median of %d interleaved rounds\n' \
  "$(stat -c %s "$work/big/QUOTES")" "$records" "$rounds"
printf '  cat       %8s s\n  wc -l     %8s s\n' "$cat_s" "$wc_s"
printf '  sagepick  %8s s (%s to %s s)\n' "$sage_s" \
  "$(min_seconds "${sage_us[@]}")" "$(max_seconds "${sage_us[@]}")"
printf '  sagepick / cat    %6s  (target <= %s)\n' "$cat_ratio" "$max_cat_ratio"
printf '  sagepick / wc -l  %6s  (target <= %s)\n' "$wc_ratio" "$max_wc_ratio"
printf 'peak RSS: %s kB on %s MB, %s kB on 2 MB  (target < %s kB)\n' \
  "$rss_big" "$megabytes" "$rss_small" "$max_rss_kb"

status=0
if above "$cat_ratio" "$max_cat_ratio"; then
  echo "MISSED: sagepick takes more than $max_cat_ratio x cat" >&2
  status=1
fi
if above "$wc_ratio" "$max_wc_ratio"; then
  echo "MISSED: sagepick takes more than $max_wc_ratio x wc -l" >&2
  status=1
fi
for rss in "$rss_big" "$rss_small"; do
  if ((rss >= max_rss_kb)); then
    echo "MISSED: peak RSS $rss kB" >&2
    status=1
  fi
done
exit $status
