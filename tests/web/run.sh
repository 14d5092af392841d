#!/usr/bin/env bash
# Runs the web page's tests in headless Chromium against the headless runner. Exit 77 (skipped)
# with a message when something they need is missing: emscripten (or a built page), Chromium,
# Node.js, or tests/web/node_modules (npm ci in tests/web).
#   tests/web/run.sh [--build DIR | --page FILE.html] [native torv2util] [--only TEST]
# --build DIR builds the page into DIR with tools/build_web.sh first (the default: build-web);
# --page FILE takes a page already built.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
skip() { echo "web tests skipped: $*"; exit 77; }
build="$root/build-web"
page=""
case "${1:-}" in
  --build) build="$2"; shift 2 ;;
  --page) page="$2"; shift 2 ;;
esac
native="$root/build/torv2util"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then native="$1"; shift; fi

command -v node >/dev/null || skip "node is not installed"
[ -n "${TORV2_CHROMIUM:-}" ] || command -v chromium >/dev/null || skip "chromium is not installed"
[ -d "$here/node_modules/puppeteer-core" ] || skip "tests/web/node_modules is missing (run: npm ci in tests/web)"
[ -x "$native" ] || skip "the headless runner $native is not built"
if [ -z "$page" ]; then
  command -v em++ >/dev/null || skip "emscripten is not installed (apt-get install emscripten)"
  "$root/tools/build_web.sh" "$build" >/dev/null
  page="$build/torv2util.html"
fi
[ -f "$page" ] || skip "the page $page does not exist"
page="$(realpath "$page")"
native="$(realpath "$native")"
cd "$here"
exec node page_test.mjs --page "$page" --native "$native" --disk "$root/disk" "$@"
