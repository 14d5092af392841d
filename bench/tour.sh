#!/bin/bash
# Wall time and resident memory of the headless tour of every screen (tests/tour/tour.txt):
# the best and the mean of RUNS runs of `torv2util --headless --script tour.txt`.
#
#   bench/tour.sh [path/to/torv2util] [runs]
set -eu

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(realpath "${1:-$SOURCE_DIR/build/torv2util}")
RUNS=${2:-10}
TOUR=$SOURCE_DIR/tests/tour/tour.txt
[ -x "$PROGRAM" ] || { echo "tour: no program at $PROGRAM" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c"

best=; total=0; rss=0
for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$WORK/rss" "$PROGRAM" --disk "$SOURCE_DIR/disk" --drive "C=$WORK/c" \
        --script "$TOUR" >"$WORK/out" 2>"$WORK/err" || { echo "tour: the tour failed: $(cat "$WORK/err")" >&2; exit 1; }
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    total=$((total + ms))
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
    r=$(tail -1 "$WORK/rss"); [ "$r" -gt "$rss" ] && rss=$r
done
echo "headless tour of every screen:    best $best ms, mean $((total / RUNS)) ms over $RUNS runs, max RSS $rss KB"
