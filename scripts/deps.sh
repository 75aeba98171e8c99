#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morvane need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
  libqscintilla2-qt6-dev
  libcurl4-openssl-dev libsqlite3-dev sqlite3 libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n fonts-noto-cjk fonts-noto-color-emoji perl libcgi-pm-perl libpadwalker-perl
  lighttpd php-cgi
  libfontconfig-dev
  cups cups-bsd cups-client printer-driver-cups-pdf poppler-utils
  xvfb xauth openbox xdotool xclip x11-utils imagemagick python3
  libx11-dev libxcb1-dev
  clang-14 libclang-rt-14-dev clang-format-14
  lintian desktop-file-utils appstream librsvg2-bin file
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The machine's services are left as they are: the tests start their own web server on
# 127.0.0.1, on another port when port 80 is taken.
exit 0
