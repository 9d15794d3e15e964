#!/usr/bin/env bash
# Times pithmerg of a 100 MB QUOTES.ADD into a 1 GB QUOTES against
# `cat QUOTES.ADD >> QUOTES`, in interleaved rounds, and takes the median of
# each. pithmerg runs twice a round: with its fsyncs taken out (no_sync.so
# preloaded), which is held to the target, and as it is, the difference being
# what its durability costs; `cat >>` followed by `sync QUOTES` shows what
# putting the same bytes on disk costs anyway. Exits nonzero when pithmerg
# without its fsyncs takes more than 1.5 x cat, or moves the wrong bytes.
#   bench/pithmerg.sh [path to pithmerg]   (default: build/bin/pithmerg)
# no_sync.so is looked for beside pithmerg; $TMPDIR chooses where files go.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pithmerg=$(realpath "${1:-$root/build/bin/pithmerg}")
no_sync=$(dirname "$pithmerg")/no_sync.so
rounds=11
max_ratio=1.5
records=530000
base_copies=10
if [[ ! -e $no_sync ]]; then
  echo "needs $no_sync (built with the programs)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/bench/timing.sh"

make_records "$work/ADD" "$records"
mkdir "$work/run"
for ((i = 0; i < base_copies; i++)); do cat "$work/ADD"; done >"$work/run/QUOTES"
base=$(stat -c %s "$work/run/QUOTES")
expected=$((base + $(stat -c %s "$work/ADD")))

# Each run finds QUOTES at its first length and QUOTES.ADD in place (a link,
# which the merge removes), with nothing left for the disk to write.
fresh() {
  truncate -s "$base" "$work/run/QUOTES"
  ln -f "$work/ADD" "$work/run/QUOTES.ADD"
  sync
}

# Times one run of the command in the run directory, from fresh files.
timed() {
  fresh
  (cd "$work/run" && elapsed_us "$@")
}

declare -a cat_us cat_sync_us quick_us merge_us
for ((i = 0; i < rounds; i++)); do
  cat_us+=("$(timed sh -c 'cat QUOTES.ADD >>QUOTES')")
  cat_sync_us+=("$(timed sh -c 'cat QUOTES.ADD >>QUOTES && sync QUOTES')")
  quick_us+=("$(timed env LD_PRELOAD="$no_sync" "$pithmerg")")
  merge_us+=("$(timed "$pithmerg")")
  if [[ -e $work/run/QUOTES.ADD || $(stat -c %s "$work/run/QUOTES") -ne $expected ]] ||
    ! cmp -s -i "$base:0" "$work/run/QUOTES" "$work/ADD"; then
    echo "FAILED: pithmerg did not move QUOTES.ADD into QUOTES" >&2
    exit 1
  fi
done
cat_s=$(median_seconds "${cat_us[@]}")
cat_sync_s=$(median_seconds "${cat_sync_us[@]}")
quick_s=$(median_seconds "${quick_us[@]}")
merge_s=$(median_seconds "${merge_us[@]}")
ratio=$(ratio "$quick_s" "$cat_s")
durability=$(awk -v a="$merge_s" -v b="$quick_s" 'BEGIN { printf "%.4f", a - b }')

printf 'QUOTES.ADD %s bytes (%s records) into QUOTES of %s bytes, median of %d interleaved rounds\n' \
  "$(stat -c %s "$work/ADD")" "$records" "$base" "$rounds"
printf '  cat >>                     %8s s\n' "$cat_s"
printf '  pithmerg without fsyncs    %8s s  ratio %s (target <= %s)\n' "$quick_s" "$ratio" "$max_ratio"
printf '  pithmerg                   %8s s  its fsyncs: %s s\n' "$merge_s" "$durability"
printf '  cat >> then sync QUOTES    %8s s  ratio of pithmerg %s\n' "$cat_sync_s" \
  "$(ratio "$merge_s" "$cat_sync_s")"

if above "$ratio" "$max_ratio"; then
  echo "MISSED: pithmerg without its fsyncs takes more than $max_ratio x cat" >&2
  exit 1
fi
