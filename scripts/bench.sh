#!/usr/bin/env bash
# Builds the benchmarks optimised, runs each of the program's measurements beside its bare
# reference in the same run, and writes docs/performance.md whole from the results
# (scripts/bench_report.py). The raw results stay in build/benchmarks/results.
# Needs a display for the start-up measurement (an Xvfb is started when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build/benchmarks
benches=(CharCodeBench RunBench DebugStepBench LiveOutputBench HttpBench OpenSaveBench SearchBench StreamBench FileIoBench StoreBench TextPaneBench HistoryBench CheckKeypressBench)
# The start-up benchmark either is a google-benchmark program that starts the program and its
# bare windows itself, or takes their paths and prints one line per figure.
startup_json=0
grep -q "benchmark/benchmark.h" bench/StartupBench.cpp && startup_json=1
bare=(BareWebWindow)
[ -f bench/BareEditWindow.cpp ] && bare=(BareEditWindow BareWebWindow)
# The tests' support library (the web server fixture) is needed by HttpBench.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" -j8 --target morvane StartupBench "${bare[@]}" "${benches[@]}"
out="$dir/results"
rm -rf "$out"
mkdir -p "$out"
started=$(date +%s)
{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cores $(nproc)"
  echo "load_before $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "kernel $(uname -r)"
  echo "compiler $(c++ --version | head -1)"
  echo "qt $(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo unknown)"
  echo "qscintilla $(dpkg-query -W -f='${Version}' libqscintilla2-qt6-dev 2>/dev/null || echo unknown)"
} >"$out/machine.txt"

for b in "${benches[@]}"; do
  echo "running $b" >&2
  # Two web-server benchmarks on one machine would take each other's port.
  lock=()
  if [ "$b" = HttpBench ] && command -v flock >/dev/null; then lock=(flock /tmp/morvane-port80.lock); fi
  # The text panes' measurements take their repetitions in turns with their references', so
  # that a machine busy at one moment weighs on both alike.
  # Five repetitions where a benchmark sets none of its own, for a median and a spread.
  turns=(--benchmark_repetitions=5)
  if [ "$b" = TextPaneBench ]; then turns+=(--benchmark_enable_random_interleaving=true); fi
  QT_QPA_PLATFORM=offscreen "${lock[@]}" "$dir/bench/$b" --benchmark_format=json --benchmark_out="$out/$b.json" \
    --benchmark_out_format=json "${turns[@]}" >/dev/null 2>"$out/$b.log" || echo "$b failed, see $out/$b.log" >&2
done

echo "running StartupBench" >&2
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:97
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
fi
if [ "$startup_json" = 1 ]; then
  paths=("$dir/morvane")
  for b in "${bare[@]}"; do paths+=("$dir/bench/$b"); done
  "$dir/bench/StartupBench" --benchmark_format=json --benchmark_out="$out/StartupBench.json" \
    --benchmark_out_format=json "${paths[@]}" >/dev/null 2>"$out/StartupBench.log" ||
    echo "StartupBench failed, see $out/StartupBench.log" >&2
else
  "$dir/bench/StartupBench" "$dir/morvane" "$dir/bench/BareWebWindow" 5 >"$out/startup.txt" \
    2>"$out/StartupBench.log" || echo "StartupBench failed, see $out/StartupBench.log" >&2
fi
if [ -n "$xvfb" ]; then kill "$xvfb"; fi

{
  echo "load_after $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "minutes $(( ($(date +%s) - started + 59) / 60 ))"
} >>"$out/machine.txt"
python3 scripts/bench_report.py "$out" >docs/performance.md
echo "docs/performance.md written" >&2
