#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need (those missing only).
set -euo pipefail
packages=(cmake g++ make pkg-config libpng-dev libsdl2-dev googletest libgtest-dev libbenchmark-dev
          xvfb xauth xdotool x11-apps mtools libmspack-dev clang console-setup-linux)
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
