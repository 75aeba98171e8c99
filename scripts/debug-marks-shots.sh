#!/usr/bin/env bash
# Renders docs/debug-marks-light.png and docs/debug-marks-dark.png: the Edit pane with two
# breakpoints and a stopped run's current line, under an Xvfb of its own.
# Usage: scripts/debug-marks-shots.sh [build dir] (default build/normal).
set -euo pipefail
cd "$(dirname "$0")/.."
shot=$(realpath "${1:-build/normal}")/tests/editor/DebugMarksShot
out=$(realpath docs)
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 8 -screen 0 1280x900x24 -nolisten tcp 8>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
for palette in light dark; do
  env -i DISPLAY="$display" HOME="$work" XDG_RUNTIME_DIR="$work" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$shot" "$palette" "$out/debug-marks-$palette.png"
  echo "docs/debug-marks-$palette.png"
done
