#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, then the address +
# undefined-behaviour sanitizer build (with leak checking), then a short
# fuzzing run when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

if [ -f scripts/fuzz.sh ] && command -v clang++ >/dev/null; then
  echo "== fuzzing (short run)"
  bash scripts/fuzz.sh "${HPS_FUZZ_SECONDS:-60}"
fi
