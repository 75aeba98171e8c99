#!/usr/bin/env bash
# Builds the benchmarks optimised, runs each against its reference in the same run, and prints
# one table of ratios (ours / reference; 1.0 = as fast as the reference, below 1 = faster).
# Needs a display for the start-up measurement (an Xvfb is started when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build/benchmarks
benches=(CharCodeBench RunBench LiveOutputBench HttpBench OpenSaveBench SearchBench StreamBench FileIoBench StoreBench TextPaneBench)
# The tests' support library (the web server fixture) is needed by HttpBench.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target morvane StartupBench BareWebWindow "${benches[@]}"
out="$dir/results"
mkdir -p "$out"

for b in "${benches[@]}"; do
  echo "running $b" >&2
  # The web server's benchmark takes port 80, which tests on the same machine take too.
  lock=()
  if [ "$b" = HttpBench ] && command -v flock >/dev/null; then lock=(flock /tmp/morvane-port80.lock); fi
  # The text panes' measurements take their repetitions in turns with their references', so
  # that a machine busy at one moment weighs on both alike.
  turns=()
  if [ "$b" = TextPaneBench ]; then turns=(--benchmark_enable_random_interleaving=true); fi
  QT_QPA_PLATFORM=offscreen "${lock[@]}" "$dir/bench/$b" --benchmark_format=json --benchmark_out="$out/$b.json" \
    --benchmark_out_format=json "${turns[@]}" >/dev/null 2>"$out/$b.log" || echo "$b failed, see $out/$b.log" >&2
done

xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:97
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
fi
"$dir/bench/StartupBench" "$dir/morvane" "$dir/bench/BareWebWindow" 5 >"$out/startup.txt" 2>/dev/null
[ -n "$xvfb" ] && kill "$xvfb"

python3 scripts/bench_report.py "$out"
