#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; only what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev
  qt6-base-dev qt6-qpa-plugins
  libqt6opengl6-dev libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libfreetype-dev libfontconfig-dev fonts-liberation2 xvfb xauth
  openscad-testing-data assimp-testmodels librecad-data
  qt6-charts-dev poppler-utils python3
  libopenal-dev qt6-multimedia-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libasound2-dev
  xdotool
  libpoppler-qt6-dev dbus-daemon xdg-utils
  clang libclang-rt-14-dev
  qtkeychain-qt6-dev libcurl4-openssl-dev python3-aiosmtpd python3-pyftpdlib python3-twisted
  libqt6sql6-sqlite libqt6sql6-psql postgresql sqlite3
  dbus-bin libdbus-1-dev
  nodejs
  gnome-keyring
  libpcre2-dev
  libxrandr-dev xserver-xephyr
  libx11-dev
  libssl-dev
  openbox x11-utils libglib2.0-bin
  locales
)

# The OPC UA link tests run node-opcua's server from tests/links/opcua/server (ignored by git).
install_opcua_test_server() {
  local folder
  folder="$(cd "$(dirname "$0")/.." && pwd)/tests/links/opcua/server"
  [ -d "$folder/node_modules/node-opcua" ] && return 0
  # Debian's nodejs comes without npm; other builds of nodejs bring it and conflict with the package.
  command -v npm > /dev/null || { "${sudo_cmd[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm; }
  (cd "$folder" && npm install --no-audit --no-fund --loglevel=error)
}

# The date tests run under a German and an American locale; the locales package brings their sources.
ensure_test_locales() {
  local name generate=0
  for name in de_DE en_US; do
    locale -a | grep -qx "$name.utf8" && continue
    "${sudo_cmd[@]}" sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    generate=1
  done
  [ "$generate" -eq 0 ] || "${sudo_cmd[@]}" locale-gen > /dev/null
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
[ ${#missing[@]} -eq 0 ] && { install_opcua_test_server; ensure_test_locales; exit 0; }
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
install_opcua_test_server
ensure_test_locales
