#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the whole test suite: the normal build
# (the package test among it builds the Debian package and checks it with lintian,
# desktop-file-validate and appstreamcli), then the same suite built with the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
# The web page's tests: emscripten (with node-acorn, and patch for the libraries in third_party/)
# builds the page, Chromium shows it, and puppeteer-core from tests/web/package-lock.json (npm ci,
# from the npm registry) drives it.
# Debian's nodejs comes without npm; a Node.js that brings its own keeps it.
web=$(for p in emscripten node-acorn chromium patch; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"; done)
command -v npm >/dev/null || web="$web npm"
if [ -n "${web// /}" ]; then
  sudo=$([ "$(id -u)" -eq 0 ] || echo sudo)
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $web
fi
(cd tests/web && npm ci --no-audit --no-fund --silent)
jobs="$(nproc)"
# -U: a build folder configured by tools/run.sh drops its program-only include here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -UCMAKE_PROJECT_INCLUDE
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --output-on-failure)
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTORV2_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j"$jobs" --output-on-failure)
