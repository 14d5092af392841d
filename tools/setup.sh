#!/usr/bin/env bash
# Installs the Debian packages a task needs (those missing only):
#   setup.sh run      building and running the program (the compiler, CMake, libpng, libmspack,
#                     SDL2, mtools for the disk images, qemu-utils for the disks of emulators)
#   setup.sh package  that, and what CPack needs for the Debian package (dpkg-shlibdeps, file)
#   setup.sh test     that, and the tests, benchmarks and checks: GoogleTest, Google Benchmark,
#                     clang (fuzzing), the virtual X display and its tools, the console fonts
#                     the ROM fonts come from, lintian, desktop-file-utils, appstream, dosfstools,
#                     fdisk and mscompress (disk images and compressed files for the tests)
# Without an argument: everything (test).
set -euo pipefail
task="${1:-test}"
run=(cmake g++ make pkg-config libpng-dev libsdl2-dev libmspack-dev mtools qemu-utils)
package=(dpkg-dev file)
test=(googletest libgtest-dev libbenchmark-dev clang xvfb xauth xdotool x11-apps x11-utils x11-xkb-utils
      console-setup-linux
      python3 lintian desktop-file-utils appstream dosfstools fdisk mscompress)
case "$task" in
  run) packages=("${run[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  test) packages=("${run[@]}" "${package[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
