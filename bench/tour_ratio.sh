#!/bin/bash
# The headless tour of every screen against a run that only starts and presses Esc, timed in
# turn in the same run (tour, start, tour, start, ...): the median wall time of each and the
# median of the pair-by-pair ratios. The start alone is the floor the tour is measured against.
#
#   bench/tour_ratio.sh [path/to/torv2util] [pairs]     (default 15 pairs)
set -eu

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(realpath "${1:-$SOURCE_DIR/build/torv2util}")
PAIRS=${2:-15}
TOUR=$SOURCE_DIR/tests/tour/tour.txt
[ -x "$PROGRAM" ] || { echo "tour_ratio: no program at $PROGRAM" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c"
echo "key esc" >"$WORK/start.txt"

# Microseconds of one headless run of the script $1.
run_us() {
    local t0 t1
    t0=$(date +%s%N)
    "$PROGRAM" --disk "$SOURCE_DIR/disk" --drive "C=$WORK/c" --script "$1" >/dev/null 2>"$WORK/err" ||
        { echo "tour_ratio: the run of $1 failed: $(cat "$WORK/err")" >&2; exit 1; }
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_us "$TOUR" >/dev/null  # warm-up: the program and the disk in the page cache
run_us "$WORK/start.txt" >/dev/null
: >"$WORK/tour"; : >"$WORK/start"; : >"$WORK/ratio"
for _ in $(seq "$PAIRS"); do
    a=$(run_us "$TOUR")
    b=$(run_us "$WORK/start.txt")
    echo "$a" >>"$WORK/tour"
    echo "$b" >>"$WORK/start"
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$WORK/ratio"
done
tour=$(median <"$WORK/tour"); start=$(median <"$WORK/start"); ratio=$(median <"$WORK/ratio")
awk -v t="$tour" -v s="$start" -v r="$ratio" -v n="$PAIRS" 'BEGIN {
    printf "headless tour %.1f ms, start and Esc %.1f ms (medians of %d pairs); tour / start %.2f (median of the pairs)\n",
        t / 1000, s / 1000, n, r }'
