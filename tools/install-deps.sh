#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Quick when everything is already present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libglew-dev libgl-dev libgl1-mesa-dri libx11-dev
  libpng-dev libjpeg-dev libtinyxml-dev zlib1g-dev
  libsndfile1-dev libkissfft-dev libfltk1.3-dev
  xvfb xauth xdotool x11-utils python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
