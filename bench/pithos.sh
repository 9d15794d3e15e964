#!/usr/bin/env bash
# The door pithos with a caller on a pty, in a scratch directory:
#  - echo_latency types 1000 keys into "Add a quote" (a fixed "A" chooses it at
#    the menu, fills its lines and goes past its prompt) and times each echo,
#    then lets the door wait 60 s at a prompt and reads its CPU time; then all
#    of it again with the caller on a telnet socket, the door's standard input
#    and output, as BBS hosts run it; then the keys on the pty once more, timed
#    without and with a sysop watching the node who never reads;
#  - the door's CPU per key against echo_loop's, a plain poll, read and write
#    of each key through the serial kit: the median of 5 interleaved rounds;
#  - pithos_listing pages through a 100 MB QUOTES with two doors side by
#    side, one with its caller on a pty and one on a telnet socket, against
#    one write of each page to the same line, and times Enter back to the
#    menu on each;
#  - pithos_watch weighs a frame to a watcher of the node in the door's CPU,
#    and times the frames it gets while an ANSI listing floods the line.
# Exits nonzero when a target is missed.
#   bench/pithos.sh [build directory]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build}")/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'DOOR.SYS\r\nBench BBS\r\nJo\r\nSmith\r\n' >"$work/PITHOS.CNF"
# A remote caller on COM1 with ANSI and 45 minutes left.
for line in COM1: 2400 8 1 38400 Y N N N "BENCH CALLER" Dover 555-0100 555-0199 SECRET \
  100 12 12/01/26 2700 45 GR 24 N 1,2,3 1 12/31/99 2 Z 3 7 0 9999 01/01/70 'C:\BBS\MAIN' \
  'C:\BBS\GEN' "Jane Sysop" Ada 02:00 Y Y N 7 0 12/01/26 20:15 19:30 99 0 120 450 Regular 5 3; do
  printf '%s\r\n' "$line"
done >"$work/DOOR.SYS"

source "$root/bench/timing.sh"

status=0
echo_bench() {
  (cd "$work" && "$bin/echo_latency" "$@" --keys 1000 --idle 60 --key A "$bin/pithos" PITHOS.CNF) ||
    status=1
}
echo_bench
echo_bench --telnet
echo_bench --watcher

# The figure of "CPU per key N us" in echo_latency's report, whether or not
# its own targets were met.
cpu_per_key() {
  { "$bin/echo_latency" --keys 1000 --idle 0 "$@" || true; } |
    sed -n 's/.*CPU per key \([0-9.]*\) us.*/\1/p'
}
loop_cpu=() door_cpu=()
for _ in 1 2 3 4 5; do
  loop_cpu+=("$(cpu_per_key)")
  door_cpu+=("$(cd "$work" && cpu_per_key --key A "$bin/pithos" PITHOS.CNF)")
done
loop_us=$(median "${loop_cpu[@]}")
door_us=$(median "${door_cpu[@]}")
echo "CPU per key, median of 5 rounds: door $door_us us, echo_loop $loop_us us," \
  "ratio $(ratio "$door_us" "$loop_us") (target <= 2.0)"
above "$door_us" "$(awk -v l="$loop_us" 'BEGIN { print 2 * l }')" && status=1
"$bin/pithos_listing" "$bin/pithos" || status=1
"$bin/pithos_watch" "$bin/pithos" || status=1
exit $status
