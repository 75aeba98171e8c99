#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morvane need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
  libqscintilla2-qt6-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n fonts-noto-cjk perl libcgi-pm-perl lighttpd
  libfontconfig-dev
  cups cups-bsd cups-client printer-driver-cups-pdf poppler-utils
  xvfb xauth openbox xdotool x11-utils imagemagick python3
  libx11-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The packaged web servers start themselves; the tests run their own on 127.0.0.1.
if systemctl is-active --quiet lighttpd 2>/dev/null; then $SUDO systemctl stop lighttpd || true; fi
if [ -f /run/lighttpd.pid ]; then $SUDO kill "$(cat /run/lighttpd.pid)" 2>/dev/null || true; fi
exit 0
