#!/usr/bin/env bash
# Compares what the headless tour (tests/tour/tour.txt, its "#@ dump" lines turned into dump
# commands) shows in the program of another git revision with what it shows in this tree's
# build, byte for byte: every dump, the trace, standard output and the exit status. The
# revision is exported into a temporary folder and its program built there alone (no window,
# no tests); both runs get the same disk, drive C:, clock and folders, so that any difference is
# the program's.
# Usage: tools/compare_tour.sh [--build DIR] [--keep] REV
#   --build DIR  this tree's build folder holding torv2util (default: build; built if missing)
#   --keep       keep the temporary folder (the runs' dumps) and say where it is
# Exit status: 0 when everything is the same, 1 when something differs, 2 for bad usage or a
# build that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"

build="build"
keep=0
rev=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || { echo "compare_tour.sh: --build needs a folder" >&2; exit 2; }; build="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare_tour.sh: unknown option '$1'" >&2; exit 2 ;;
    *) [ -z "$rev" ] || { echo "compare_tour.sh: one revision only" >&2; exit 2; }; rev="$1"; shift ;;
  esac
done
[ -n "$rev" ] || { echo "usage: tools/compare_tour.sh [--build DIR] [--keep] REV" >&2; exit 2; }
commit=$(git rev-parse --verify --quiet "$rev^{commit}") || { echo "compare_tour.sh: no revision '$rev'" >&2; exit 2; }

jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/torv2-tour.XXXXXX")
if [ "$keep" = 1 ]; then
  trap 'echo "kept $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# The program of each side: this tree's, built when the build folder lacks it, and the
# revision's, exported and built alone.
build_program() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORV2_WINDOW=OFF \
        -DCMAKE_PROJECT_INCLUDE="$1/cmake/program_only.cmake" >"$2.log" 2>&1 &&
    cmake --build "$2" --target torv2util -j"$jobs" >>"$2.log" 2>&1 ||
    { echo "compare_tour.sh: building $1 failed; see $2.log" >&2; tail -20 "$2.log" >&2; exit 2; }
}
current="$build/torv2util"
if [ ! -x "$current" ]; then
  echo "building this tree's program in $build"
  mkdir -p "$build"
  build_program "$top" "$build"
fi
echo "building $rev (${commit:0:7})"
mkdir -p "$work/src"
git archive "$commit" | tar -x -C "$work/src"
build_program "$work/src" "$work/build"
previous="$work/build/torv2util"

# The tour's script with its dumps, and the tour's disk: the sample disk with update notes
# long enough to scroll (as tests/tour_test.cpp makes it).
script="$work/tour.txt"
sed 's/^#@ //' "$top/tests/tour/tour.txt" >"$script"
disk="$work/disk"
cp -r "$top/disk" "$disk"
: >"$disk/UPDATE.DRV"
for n in $(seq 0 39); do
  if [ "$n" = 0 ]; then width=80; elif [ "$n" = 22 ]; then width=40; else width=12; fi
  printf '%*s\r\n' "$width" '' | tr ' ' '#' >>"$disk/UPDATE.DRV"
done

run_tour() {  # program, folder
  mkdir -p "$2/c"
  (cd "$2" && "$1" --no-config --headless --script "$script" --disk "$disk" --drive C=c \
      --machine clock=2026-01-05T10:30:00 --trace trace.txt >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
}
run_tour "$(realpath "$previous")" "$work/before"
run_tour "$(realpath "$current")" "$work/after"

dumps=$(grep '^#@ dump ' "$top/tests/tour/tour.txt" | sed 's/^#@ dump //')
same=0
differ=0
for name in $dumps trace.txt stdout.txt stderr.txt status.txt; do
  if [ ! -e "$work/before/$name" ] || [ ! -e "$work/after/$name" ]; then
    echo "missing: $name (before: $([ -e "$work/before/$name" ] && echo yes || echo no), after: $([ -e "$work/after/$name" ] && echo yes || echo no))"
    differ=$((differ + 1))
  elif cmp -s "$work/before/$name" "$work/after/$name"; then
    same=$((same + 1))
  else
    echo "differs: $name ($(cmp "$work/before/$name" "$work/after/$name" 2>&1 | head -1))"
    differ=$((differ + 1))
  fi
done
echo "$rev (${commit:0:7}) against this tree: $same files the same, $differ different" \
     "($(echo "$dumps" | wc -w) dumps, the trace, standard output and error, the exit status $(cat "$work/after/status.txt"))"
[ "$differ" = 0 ]
