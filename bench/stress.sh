#!/bin/bash
# The headless tour repeated in one run of the program: ROUNDS rounds in one long script
# (the tour without its final Esc, ROUNDS times, then Esc). Checks that the run ends normally,
# that resident memory stays flat and that no file is left open.
# Memory: the maximum RSS of 1000 rounds against that of 100 rounds, both run from the same
# 1000-round script (the 100-round run has an Esc after round 100), so that both hold the
# same parsed script and only the program's own growth shows.
# Files: the process's open descriptors, sampled while it runs, never climb above the fewest
# seen plus the viewer's one file and a margin of one.
#
#   bench/stress.sh [path/to/torv2util] [rounds]     (default 1000; 1/10 of it is the baseline)
set -u

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(realpath "${1:-$SOURCE_DIR/build/torv2util}")
ROUNDS=${2:-1000}
TOUR=$SOURCE_DIR/tests/tour/tour.txt
[ -x "$PROGRAM" ] || { echo "stress: no program at $PROGRAM" >&2; exit 2; }

WORK=$(mktemp -d)
PROGRAM_PID=
trap '[ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null; rm -rf "$WORK"' EXIT

# The tour's last command is the Esc that leaves the program.
last=$(grep -n '^key esc$' "$TOUR" | tail -1 | cut -d: -f1)
head -n $((last - 1)) "$TOUR" >"$WORK/round.txt"

# Runs the first ROUNDS rounds of a script of ALL rounds;
# prints "milliseconds max_rss_kb min_fds max_fds samples status".
run_rounds() {
    local rounds=$1 all=$2 script=$WORK/stress-$1.txt
    : >"$script"
    for n in $(seq "$all"); do
        cat "$WORK/round.txt" >>"$script"
        [ "$n" = "$rounds" ] && echo "key esc" >>"$script"
    done
    [ "$rounds" = "$all" ] || echo "key esc" >>"$script"
    rm -rf "$WORK/c"; mkdir -p "$WORK/c"
    local t0 status min=999999 max=0 samples=0 n
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$WORK/rss-$rounds" "$PROGRAM" --disk "$SOURCE_DIR/disk" --drive "C=$WORK/c" \
        --script "$script" --trace "$WORK/trace-$rounds" >/dev/null 2>"$WORK/err-$rounds" &
    PROGRAM_PID=$!
    # /usr/bin/time's child is the program.
    local child=
    for _ in $(seq 100); do
        child=$(pgrep -P "$PROGRAM_PID" | head -1)
        [ -n "$child" ] && break
        sleep 0.01
    done
    while [ -n "$child" ] && [ -d "/proc/$child/fd" ]; do
        n=$(ls "/proc/$child/fd" 2>/dev/null | wc -l)
        if [ "$n" -gt 0 ]; then
            [ "$n" -lt "$min" ] && min=$n
            [ "$n" -gt "$max" ] && max=$n
            samples=$((samples + 1))
        fi
        sleep 0.05
    done
    wait "$PROGRAM_PID"
    status=$?
    PROGRAM_PID=
    echo "$(( ($(date +%s%N) - t0) / 1000000 )) $(tail -1 "$WORK/rss-$rounds") $min $max $samples $status"
}

echo "stress: $PROGRAM, the tour $((ROUNDS / 10)) and $ROUNDS times in one run"
read -r ms_small rss_small min_small max_small samples_small status_small <<<"$(run_rounds $((ROUNDS / 10)) "$ROUNDS")"
read -r ms_big rss_big min_big max_big samples_big status_big <<<"$(run_rounds "$ROUNDS" "$ROUNDS")"
echo "$((ROUNDS / 10)) rounds: $ms_small ms, max RSS $rss_small KB, open descriptors $min_small-$max_small ($samples_small samples), status $status_small"
echo "$ROUNDS rounds: $ms_big ms, max RSS $rss_big KB, open descriptors $min_big-$max_big ($samples_big samples), status $status_big"
echo "per round: $((ms_big / ROUNDS)) ms"

fail=0
for r in "$((ROUNDS / 10))" "$ROUNDS"; do
    # The short run leaves the program on purpose before the rest of the script: status 6, which
    # names that rest; the long run ends with the script.
    status_var=status_small want=6; [ "$r" = "$ROUNDS" ] && status_var=status_big want=0
    if [ "${!status_var}" != "$want" ] || [ "$(tail -1 "$WORK/trace-$r")" != "exit 0" ]; then
        echo "stress: FAIL: $r rounds ended with status ${!status_var}, last trace line '$(tail -1 "$WORK/trace-$r")': $(cat "$WORK/err-$r")"
        fail=1
    fi
done
# Flat memory: 1000 rounds may use at most 5% (and 2 MB) more than 100.
if [ "$rss_big" -gt $((rss_small + rss_small / 20 + 2048)) ]; then
    echo "stress: FAIL: resident memory grows: $rss_small KB after $((ROUNDS / 10)) rounds, $rss_big KB after $ROUNDS"
    fail=1
fi
if [ "$samples_big" -gt 0 ] && [ "$max_big" -gt $((min_big + 2)) ]; then
    echo "stress: FAIL: open descriptors climb from $min_big to $max_big"
    fail=1
fi
[ "$fail" = 0 ] && echo "stress: PASS (memory flat, no file left open, normal exit)"
exit "$fail"
