#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang with libFuzzer, ASan and UBSan, in build/fuzz), replays
# every seed of fuzz/corpus/NAME/ through its target, then fuzzes each target for SECONDS
# (default 300): one target per core at a time, or all at once with --together (the short run
# of scripts/test.sh). What a run finds stays in build/fuzz/corpus/NAME/ for the next run; an
# input that breaks a target goes to build/fuzz/crashes/. Exits non-zero when any target breaks.
#
#   bash scripts/fuzz.sh [--together] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
together=0
if [ "${1:-}" = "--together" ]; then
  together=1
  shift
fi
seconds="${1:-300}"
# The short run takes a fixed seed: a slower machine runs a prefix of the same inputs, so what
# passed here passes there; the long run explores anew each time.
seed=""
if [ "$together" = 1 ]; then seed="-seed=1"; fi
bash scripts/deps.sh

out=build/fuzz
cmake -S fuzz -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j"$(nproc)"
mapfile -t targets < <(cd fuzz && ls -1 -- *Fuzz.cpp | sed 's/\.cpp$//')
crashes="$out/crashes"
logs="$out/logs"
mkdir -p "$crashes" "$logs"

# The targets' own files (the store's) go to a private folder, in memory where there is one.
base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch="$(mktemp -d "$base/morvane-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Every seed once, each in a run of its own, so that each known crasher is told apart.
replay() {  # target
  local seed status=0
  for seed in fuzz/corpus/"$1"/*; do
    [ -f "$seed" ] || continue
    if ! "$out/$1" "$seed" >"$logs/$1.replay.log" 2>&1; then
      echo "FAILED  $1 replaying $seed:"
      grep -m1 -E 'property broken|ERROR:|runtime error' "$logs/$1.replay.log" | sed 's/^/        /'
      status=1
    fi
  done
  return "$status"
}

fuzz_one() {  # target
  local corpus="$out/corpus/$1"
  mkdir -p "$corpus"
  if "$out/$1" "$corpus" "fuzz/corpus/$1" -max_total_time="$seconds" -max_len=4096 -timeout=25 $seed \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/$1-" \
      >"$logs/$1.log" 2>&1; then
    echo "ok      $1: $(grep -m1 -o 'number_of_executed_units: [0-9]*' "$logs/$1.log" | cut -d' ' -f2) runs"
  else
    echo "FAILED  $1 (log $logs/$1.log):"
    grep -m1 -E 'property broken|ERROR:|runtime error' "$logs/$1.log" | sed 's/^/        /'
    return 1
  fi
}

# Runs `$1 TARGET` for every target, at most `$2` at a time; fails when any fails.
for_all() {
  local status=0 running=0 t
  for t in "${targets[@]}"; do
    "$1" "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$2" ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
  return "$status"
}

status=0
for_all replay "$(nproc)" || status=1
width="$(nproc)"
if [ "$together" = 1 ]; then width="${#targets[@]}"; fi
echo "Fuzzing ${#targets[@]} targets for $seconds s each, $width at a time"
for_all fuzz_one "$width" || status=1
if [ "$status" != 0 ]; then
  echo "The inputs that broke a target are in $crashes/ (replay one: $out/NAME FILE)."
  exit 1
fi
echo "No target broke."
