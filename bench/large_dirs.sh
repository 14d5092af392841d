#!/bin/bash
# Large directories, each figure beside its reference in the same run (best of RUNS, the two
# commands taken in turn):
#   - the DIRECTORY screen to its first page on 10,000 files with 8.3 names, and on 10,000 long
#     names sharing a prefix, against `ls -f | wc -l` of the folder; the program's start and end
#     alone (a run that only leaves) is given too, and the screen's own share (run less start);
#   - the DIRECTORY screen paged through 100,000 entries to the end (time and maximum RSS),
#     against `ls -l` of the folder;
#   - COPY *.* of 10,000 small files in the DOS shell against `cp` of the same files;
#   - resident memory before and after the 100,000-entry searches (torv2_bench, when built).
#
#   bench/large_dirs.sh [build-dir] [runs]
set -u

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$SOURCE_DIR/build}")
PROGRAM=$BUILD/torv2util
RUNS=${2:-5}
[ -x "$PROGRAM" ] || { echo "large_dirs: no program at $PROGRAM" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT

now() { date +%s%N; }
# best wall time in ms of running "$@" (its output thrown away)
best_ms() {
    local best= t0 ms
    for _ in $(seq "$RUNS"); do
        t0=$(now)
        "$@" >/dev/null 2>&1
        ms=$(( ($(now) - t0) / 1000000 ))
        { [ -z "$best" ] || [ "$ms" -lt "$best" ]; } && best=$ms
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.1f", a / b }'; }
make_files() {  # folder count pattern
    mkdir -p "$1"
    python3 -c "
import os, sys
folder, count, pattern = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for i in range(count):
    with open(os.path.join(folder, pattern % i), 'w') as f: f.write('x' * 100)
" "$1" "$2" "$3"
}
run_program() {  # folder script
    "$PROGRAM" --headless --disk "$SOURCE_DIR/disk" --drive "C=$1" --script "$2"
}

printf 'key esc\n' >"$WORK/leave.txt"
printf 'key f1\ntype C:\\\nkey enter\nkey esc\n' >"$WORK/first_page.txt"

make_files "$WORK/short" 10000 'F%07d.TXT'
make_files "$WORK/long" 10000 'A long file name sharing its prefix %05d.text'
sleep 0.1
start=$(best_ms run_program "$WORK/short" "$WORK/leave.txt")
echo "program start and end alone:                          $start ms"
for kind in short long; do
    screen=$(best_ms run_program "$WORK/$kind" "$WORK/first_page.txt")
    ls_ms=$(best_ms sh -c "ls -f '$WORK/$kind' | wc -l")
    net=$((screen - start))
    echo "DIRECTORY first page, 10,000 $kind names:            $screen ms (screen's share $net ms); ls -f | wc -l $ls_ms ms; ratio $(ratio "$screen" "$ls_ms") (share $(ratio "$net" "$ls_ms"))"
done

make_files "$WORK/huge" 100000 'F%07d.TXT'
{ printf 'key f1\ntype C:\\\nkey enter\n'; for _ in $(seq 910); do echo "key space"; done; echo "key esc"; } >"$WORK/page_all.txt"
/usr/bin/time -f "%M" -o "$WORK/rss" "$PROGRAM" --headless --disk "$SOURCE_DIR/disk" --drive "C=$WORK/huge" \
    --script "$WORK/page_all.txt" >/dev/null 2>&1
status=$?
paged=$(best_ms "$PROGRAM" --headless --disk "$SOURCE_DIR/disk" --drive "C=$WORK/huge" --script "$WORK/page_all.txt")
ls_l=$(best_ms ls -l "$WORK/huge")
echo "DIRECTORY paged through 100,000 entries to the end:   $paged ms, max RSS $(tail -1 "$WORK/rss") KB, exit status $status; ls -l $ls_l ms; ratio $(ratio "$paged" "$ls_l")"

mkdir -p "$WORK/copy/src"
make_files "$WORK/copy/src" 10000 'F%07d.TXT'
printf 'key alt+d\ntype copy c:\\src\\*.* c:\\dst\nkey enter\ntype exit\nkey enter\nkey esc\n' >"$WORK/copy.txt"
copy_best=; cp_best=
for _ in $(seq "$RUNS"); do
    rm -rf "$WORK/copy/dst"; mkdir "$WORK/copy/dst"; sync
    t0=$(now); run_program "$WORK/copy" "$WORK/copy.txt" >/dev/null 2>&1; ms=$(( ($(now) - t0) / 1000000 ))
    { [ -z "$copy_best" ] || [ "$ms" -lt "$copy_best" ]; } && copy_best=$ms
    copied=$(ls -f "$WORK/copy/dst" | wc -l)
    rm -rf "$WORK/copy/dst"; mkdir "$WORK/copy/dst"; sync
    t0=$(now); cp "$WORK"/copy/src/* "$WORK/copy/dst/"; ms=$(( ($(now) - t0) / 1000000 ))
    { [ -z "$cp_best" ] || [ "$ms" -lt "$cp_best" ]; } && cp_best=$ms
done
echo "COPY *.* of 10,000 small files in the DOS shell:       $copy_best ms ($((copied - 2)) copied); cp $cp_best ms; ratio $(ratio "$copy_best" "$cp_best")"

if [ -x "$BUILD/bench/torv2_bench" ]; then
    "$BUILD/bench/torv2_bench" --benchmark_filter=ResidentMemory 2>/dev/null | grep '^BM_'
else
    echo "(no $BUILD/bench/torv2_bench for the resident memory figure)"
fi
