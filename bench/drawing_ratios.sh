#!/bin/bash
# The drawing routines against their references, measured in the same run with the runs of all
# of them interleaved at random: the save and restore of the work area against a memcpy of its
# bytes and against the lean model of the card (bench/drawing_bench.cpp), a line of text and a
# fill of the upper work area against the lean model. Prints each median and the ratio.
#
#   bench/drawing_ratios.sh [build-dir] [repetitions]     (default build/, 15 repetitions)
set -eu

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE_DIR/build}
REPETITIONS=${2:-15}
BENCH=$BUILD/bench/torv2_bench
[ -x "$BENCH" ] || { echo "drawing_ratios: no $BENCH" >&2; exit 2; }

"$BENCH" --benchmark_filter='^BM_(SaveRestoreWorkArea|SaveRestoreMemcpy|LeanSaveRestoreWorkArea|DrawTextLine|LeanDrawTextLine|FillUpperWorkArea|LeanFillUpperWorkArea)$' \
    --benchmark_repetitions="$REPETITIONS" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.05 --benchmark_format=json 2>/dev/null | python3 -c '
import json, statistics, sys
scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
runs = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    runs.setdefault(b["run_name"], []).append(b["real_time"] * scale[b["time_unit"]])
median = {name.replace("BM_", ""): statistics.median(times) for name, times in runs.items()}
def show(ours, reference):
    print("%-24s %10.1f us   %-24s %10.1f us   %6.1fx" % (ours, median[ours] / 1e3, reference, median[reference] / 1e3,
                                                        median[ours] / median[reference]))
print("%-24s %13s   %-24s %13s   %7s" % ("ours", "median", "reference", "median", "ratio"))
show("SaveRestoreWorkArea", "SaveRestoreMemcpy")
show("SaveRestoreWorkArea", "LeanSaveRestoreWorkArea")
show("LeanSaveRestoreWorkArea", "SaveRestoreMemcpy")
show("DrawTextLine", "LeanDrawTextLine")
show("FillUpperWorkArea", "LeanFillUpperWorkArea")
'
