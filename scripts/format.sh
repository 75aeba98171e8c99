#!/usr/bin/env bash
# Lays out the C++ sources of src/, tests/, bench/ and fuzz/ by .clang-format, in place.
#   bash scripts/format.sh           rewrite the files
#   bash scripts/format.sh --check   change nothing; list the files that would change, fail if any
# Only files under version control: what a build generates (moc, resources) is never touched.
# The text tables (*.inc) are data and keep their one-row-a-line layout.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$FORMAT" >/dev/null; then
  echo "$FORMAT is missing: bash scripts/deps.sh installs it" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'src/*.inl' 'tests/*.cpp' 'tests/*.h' \
  'tests/*.inl' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = "--check" ]; then
  changed=0
  for f in "${files[@]}"; do
    if ! "$FORMAT" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "$f"
      changed=1
    fi
  done
  exit "$changed"
fi
"$FORMAT" --style=file -i "${files[@]}"
