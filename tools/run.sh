#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and starts the program on the sample driver disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec build/torv2util "$@"
