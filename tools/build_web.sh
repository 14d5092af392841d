#!/usr/bin/env bash
# Builds the web page build-web/torv2util.html: one self-contained HTML file (the program as
# WebAssembly with libmspack, mtools as a module of its own, the page's script, the sample driver
# disk and the licences inside it). libmspack and mtools come from Debian's source packages in
# third_party/, unpacked and patched into the build folder; nothing is downloaded. Needs
# emscripten, node-acorn and patch (Debian: apt-get install emscripten node-acorn patch).
# Usage: tools/build_web.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-web}"
if ! command -v emcmake >/dev/null || ! command -v em++ >/dev/null; then
  echo "build_web.sh: emscripten is not installed (Debian: sudo apt-get install emscripten)" >&2
  exit 1
fi
if ! command -v patch >/dev/null; then
  echo "build_web.sh: patch is not installed (Debian: sudo apt-get install patch)" >&2
  exit 1
fi
# Emscripten's JavaScript optimizer needs acorn (Debian: node-acorn, in /usr/share/nodejs), which
# a Node.js that does not look there by itself finds through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 4 ? $(nproc) : 4 ))"
page="$build/torv2util.html"
echo "built $page ($(( $(stat -c %s "$page") / 1024 )) KB)"
