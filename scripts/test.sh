#!/usr/bin/env bash
# Builds Morvane and runs the whole suite: the normal build with its Debian package (checked
# by scripts/check_package.sh), a short run of every fuzz target, ASan+UBSan, and the thread
# tests under TSan. Warnings are errors here. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="$(nproc)"

build() {  # dir sanitizer
  cmake -S . -B "build/$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE="$2" \
    -DMORVANE_BUILD_BENCH="$3" -DMORVANE_WERROR=ON >/dev/null
  cmake --build "build/$1" -j"$jobs"
}

run_ctest() {  # dir [ctest args]
  local dir="$1"; shift
  (cd "build/$dir" && ctest --output-on-failure --timeout 600 -j"$jobs" "$@")
}

build normal "" ON
run_ctest normal
rm -f build/normal/morvane_*.deb
(cd build/normal && cpack -G DEB >/dev/null)
bash scripts/check_package.sh build/normal

# Each fuzz target replays its seeds, then fuzzes for a few seconds, all at once.
bash scripts/fuzz.sh --together 5

# new_delete_type_mismatch: reported inside Qt WebEngine 6.4 when a page goes, not in our code.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build asan address OFF
run_ctest asan

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
build tsan thread OFF
run_ctest tsan -L core

echo "All suites passed."
