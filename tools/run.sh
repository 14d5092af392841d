#!/usr/bin/env bash
# Sets up a fresh Debian machine with what building and running need, builds the program alone
# (not the tests) and starts it on the sample driver disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
# The tests' frameworks need not be there: cmake/program_only.cmake lets the tree configure.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/program_only.cmake"
cmake --build build -j"$(nproc)" --target torv2util
exec build/torv2util "$@"
