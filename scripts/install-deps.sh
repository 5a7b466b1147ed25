#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; only what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev
  qt6-base-dev qt6-qpa-plugins
  libqt6opengl6-dev libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libfreetype-dev libfontconfig-dev fonts-liberation2 xvfb xauth
  openscad-testing-data assimp-testmodels
  qt6-charts-dev poppler-utils python3
  libopenal-dev qt6-multimedia-dev
  xdotool
  libpoppler-qt6-dev dbus-daemon xdg-utils
  clang libclang-rt-14-dev
  qtkeychain-qt6-dev libcurl4-openssl-dev python3-aiosmtpd python3-pyftpdlib python3-twisted
  libqt6sql6-sqlite libqt6sql6-psql postgresql sqlite3
  dbus-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
