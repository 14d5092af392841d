#!/usr/bin/env bash
# Builds the Debian package (the program with its window, the sample driver disk, the manual
# page and the documents) with CPack and installs it with apt. --no-install only builds it.
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
if [ "${1:-}" = "--no-install" ]; then install=0; fi
bash tools/setup.sh package
build=build-deb
# Packaging needs only the program: the tests are not built for it, and their frameworks need
# not be installed (cmake/program_only.cmake).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTORV2_WINDOW=ON \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/program_only.cmake"
cmake --build "$build" -j"$(nproc)" --target torv2util
rm -f "$build"/torv2util_*.deb
(cd "$build" && cpack -G DEB)
deb="$(ls "$PWD/$build"/torv2util_*.deb)"
echo "Built $deb"
dpkg-deb --field "$deb" Depends
if [ "$install" -eq 1 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y "$deb"
fi
