#!/usr/bin/env bash
# Installs what the game needs to build, run and test on Debian 12, if it is not there yet.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-noto-color-emoji
)
if [ "${1:-}" = "--test" ]; then
  # The tests also look at the game in a real window on a virtual X server (clicking in it
  # through the XTest extension), and fuzz what the game reads with clang's libFuzzer.
  packages+=(xvfb xauth libxtst-dev clang libclang-rt-14-dev)
fi

"$(dirname "$0")/install-missing.sh" "${packages[@]}"
