#!/usr/bin/env bash
# Renders the history panel and a comparison, light and dark, under an Xvfb and openbox of their
# own, into docs/history-*.png. Usage: scripts/history_screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/normal}")
out=$(realpath docs)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb :94 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:94
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
for mode in light dark; do
  mkdir -p "$work/$mode"
  "$build/bench/HistoryShots" "$mode" "$work/$mode" >"$work/$mode.log" 2>&1 &
  shots=$!
  for _ in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$shots" --name "^比較" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2
  panel=$(xdotool search --all --onlyvisible --pid "$shots" --name "^履歴$" | head -1)
  compare=$(xdotool search --all --onlyvisible --pid "$shots" --name "^比較" | head -1)
  xdotool windowactivate --sync "$panel"
  sleep 0.5
  import -window "$panel" "$out/history-panel-$mode.png"
  xdotool windowactivate --sync "$compare"
  sleep 0.5
  import -window "$compare" "$out/history-compare-$mode.png"
  kill "$shots" 2>/dev/null || true
  wait "$shots" 2>/dev/null || true
  echo "docs/history-panel-$mode.png docs/history-compare-$mode.png"
done
