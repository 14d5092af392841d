#!/bin/bash
# EXPAND of a large compressed file (24 MiB unless told) in the DOS shell, headless, beside libmspack's own SZDD
# decompressor (its own file access) writing and flushing the same file, in the same run (best
# of RUNS, the two taken in turn). The program's figure is its whole run: start, the shell, the
# command, the exit. The compressed file mixes literals and copies from the window.
#
#   bench/expand.sh [build-dir] [runs] [megabytes]
set -u

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$SOURCE_DIR/build}")
RUNS=${2:-5}
MEGABYTES=${3:-24}
PROGRAM=$BUILD/torv2util
REFERENCE=$BUILD/bench/szdd_reference
[ -x "$PROGRAM" ] || { echo "expand: no program at $PROGRAM" >&2; exit 2; }
[ -x "$REFERENCE" ] || { echo "expand: no reference at $REFERENCE" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c"
"$REFERENCE" make "$WORK/c/BIG._" "$MEGABYTES" || exit 2
printf 'key alt+d\ntype expand c:\\big._ c:\\big.out\nkey enter\ntype exit\nkey enter\nkey esc\n' >"$WORK/expand.txt"
printf 'key alt+d\ntype exit\nkey enter\nkey esc\n' >"$WORK/shell.txt"

now() { date +%s%N; }
ms_since() { echo $(( ($(now) - $1) / 1000000 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }

ours=; theirs=; shell=; status=0
for _ in $(seq "$RUNS"); do
    rm -f "$WORK/c/BIG.OUT" "$WORK/ref.out"; sync
    t0=$(now)
    "$PROGRAM" --headless --disk "$SOURCE_DIR/disk" --drive "C=$WORK/c" --script "$WORK/expand.txt" >/dev/null 2>&1
    run_status=$?
    ms=$(ms_since "$t0")
    [ "$run_status" -eq 0 ] || status=$run_status
    { [ -z "$ours" ] || [ "$ms" -lt "$ours" ]; } && ours=$ms
    sync
    t0=$(now)
    "$REFERENCE" expand "$WORK/c/BIG._" "$WORK/ref.out" || exit 2
    ms=$(ms_since "$t0")
    { [ -z "$theirs" ] || [ "$ms" -lt "$theirs" ]; } && theirs=$ms
    t0=$(now)
    "$PROGRAM" --headless --disk "$SOURCE_DIR/disk" --drive "C=$WORK/c" --script "$WORK/shell.txt" >/dev/null 2>&1
    ms=$(ms_since "$t0")
    { [ -z "$shell" ] || [ "$ms" -lt "$shell" ]; } && shell=$ms
done
same=no
cmp -s "$WORK/c/BIG.OUT" "$WORK/ref.out" && same=yes
echo "EXPAND of a ${MEGABYTES} MiB compressed file (expands to $(stat -c %s "$WORK/ref.out") bytes), headless run: $ours ms (exit status $status); libmspack's own decompressor writing and flushing it: $theirs ms; ratio $(ratio "$ours" "$theirs"); the run without the EXPAND: $shell ms; outputs identical: $same"
[ "$status" -eq 0 ] && [ "$same" = yes ]
