# Sourced by the benchmark scripts: records to time over, a wall clock that
# starts no process, and the medians.

# `$2` records of three 60-character lines and "+", CR LF ended and numbered
# from 1, into `$1`. Written a megabyte at a time, as a merge appends: the
# page cache then holds the file in large pieces, which cat reads about twice
# as fast as a file written a line at a time, the harder limit to meet.
make_records() {
  awk -v n="$2" 'BEGIN {
    pad = sprintf("%50s", ""); gsub(/ /, "~", pad)
    for (i = 1; i <= n; i++)
      printf "%07d a %s\r\n%07d b %s\r\n%07d c %s\r\n+\r\n", i, pad, i, pad, i, pad
  }' | dd of="$1" bs=1M iflag=fullblock status=none
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Wall time in microseconds of one run of the command, its output dropped.
elapsed_us() {
  local start
  start=$(now_us)
  "$@" >/dev/null
  echo $(($(now_us) - start))
}

# The median of the samples, as they are counted.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.10g", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median, least and greatest of microsecond samples, in seconds.
median_seconds() { awk -v m="$(median "$@")" 'BEGIN { printf "%.4f", m / 1e6 }'; }
min_seconds() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { printf "%.4f", $1 / 1e6 }'; }
max_seconds() { printf '%s\n' "$@" | sort -n | awk 'END { printf "%.4f", $1 / 1e6 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Whether `$1` is greater than `$2`.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
