#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, then the address +
# undefined-behaviour sanitizer build (with leak checking), then the thread
# sanitizer build of the concurrent-call test, then a short fuzzing run when
# clang is there.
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

# The thread sanitizer build holds only the concurrent-call test: it is the
# one that runs threads, and building everything a third time would double
# the suite's time.
echo "== tsan build and tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

if [ -f scripts/fuzz.sh ] && command -v clang++ >/dev/null; then
  echo "== fuzzing (short run)"
  bash scripts/fuzz.sh "${HPS_FUZZ_SECONDS:-60}"
fi
