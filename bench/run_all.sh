#!/bin/bash
# Every benchmark figure in one go, from a build directory (default: build):
#   - the Google Benchmark micro benchmarks of torv2_bench (main screen, frame composition,
#     save and restore of the work area, opening a 5000-line README beside a plain
#     fgets/ftell loop, one scroll step, ...);
#   - the drawing routines against their references in one run (bench/drawing_ratios.sh);
#   - the wall time and maximum RSS of the headless tour of every screen (bench/tour.sh);
#   - idle CPU of the window on the main screen with and without a mouse (bench/window_idle.sh,
#     when it and Xvfb are there);
#   - EXPAND of a 24 MiB compressed file beside libmspack's own decompressor (bench/expand.sh);
#   - key or click to picture and start to the main screen, window and page (bench/latency.py);
#   - the stress run: the tour 100 and 1000 times in one run (bench/stress.sh).
#
#   bench/run_all.sh [build-dir]
set -u

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$SOURCE_DIR/build}")
PROGRAM=$BUILD/torv2util
status=0

echo "== micro benchmarks (torv2_bench)"
if [ -x "$BUILD/bench/torv2_bench" ]; then
    "$BUILD/bench/torv2_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(BM_|-|Benchmark)' || status=1
else
    echo "no $BUILD/bench/torv2_bench (Google Benchmark missing at configure time?)"
fi

echo "== drawing against its floors"
if [ -x "$BUILD/bench/torv2_bench" ]; then
    "$SOURCE_DIR/bench/drawing_ratios.sh" "$BUILD" 15 || status=1
fi

echo "== headless tour"
"$SOURCE_DIR/bench/tour.sh" "$PROGRAM" 10 || status=1
"$SOURCE_DIR/bench/tour_ratio.sh" "$PROGRAM" 15 || status=1

echo "== window"
if [ -x "$SOURCE_DIR/bench/window_idle.sh" ]; then
    "$SOURCE_DIR/bench/window_idle.sh" "$PROGRAM" 10
    rc=$?
    [ $rc -eq 77 ] && echo "(skipped: a tool is missing)"
    [ $rc -ne 0 ] && [ $rc -ne 77 ] && status=1
else
    echo "(no bench/window_idle.sh)"
fi

echo "== EXPAND"
"$SOURCE_DIR/bench/expand.sh" "$BUILD" 3 || status=1
echo "== latency (window and page)"
if command -v python3 >/dev/null; then
    python3 "$SOURCE_DIR/bench/latency.py" --build "$BUILD"
    rc=$?
    [ $rc -eq 77 ] && echo "(skipped: a tool is missing)"
    [ $rc -ne 0 ] && [ $rc -ne 77 ] && status=1
else
    echo "(no python3)"
fi

echo "== stress"
"$SOURCE_DIR/bench/stress.sh" "$PROGRAM" 1000 || status=1
exit $status
