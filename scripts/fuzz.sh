#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address + undefined-behaviour
# sanitizers) and runs the read fuzzer for SECONDS (default 60).  Memory is
# limited two ways: a single allocation over 512 MB is a finding
# (-malloc_limit_mb), and the target itself makes one allocation fail in a
# quarter of its runs, so the out-of-memory endings are fuzzed too
# (HPS_FUZZ_FAIL_ALLOCATIONS=0 turns that off, see fuzz/read_fuzzer.cpp).
#
#   bash scripts/fuzz.sh            # about a minute, as scripts/test.sh runs it
#   bash scripts/fuzz.sh 3600       # a longer run: one hour
#   HPS_FUZZ_JOBS=4 bash scripts/fuzz.sh 3600   # four processes in parallel
#   HPS_FUZZ_FAIL_ALLOCATIONS=0 bash scripts/fuzz.sh 600   # without failing allocations
#
# The seed corpus is assembled afresh in build/fuzz/seeds from the test
# fixtures, examples/, fuzz/ (the files that inputs may inline, beside the
# input in the fuzzer's own directory, and a seed that inlines them) and the
# shared corpus (when present); new inputs the
# fuzzer finds accumulate in build/fuzz/corpus across runs.  A finding (crash,
# leak, timeout, out of memory, sanitizer report) lands in build/fuzz/findings
# and makes this script exit non-zero.  Replay one with
#   build/fuzz/fuzz/hps_read_fuzzer build/fuzz/findings/crash-...
# (HPS_FUZZ_VERBOSE=1 shows the reader's console lines), then keep it as a
# regression test in tests/robustness/regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${HPS_FUZZ_JOBS:-1}
build=build/fuzz
shared=${HPS_SHARED_DIR:-$(cd .. && pwd)/shared}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed for libFuzzer" >&2; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target hps_read_fuzzer hps_fuzz_dictionary

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/findings"
n=0
add_seed() {
  n=$((n + 1))
  cp "$1" "$seeds/$(printf '%04d' "$n")-$(basename "$1")"
}
while IFS= read -r -d '' f; do add_seed "$f"; done < <(
  find tests examples fuzz -type f \( -name '*.wrl' -o -name '*.wrl.gz' \) -print0 | sort -z)
if [ -d "$shared/corpus" ]; then
  while IFS= read -r -d '' f; do add_seed "$f"; done < <(
    find "$shared/corpus" -type f \( -name '*.wrl' -o -name '*.gz' \) -print0 | sort -z)
fi
echo "fuzz.sh: $n seed files, running for ${seconds}s with $jobs job(s)"

args=(
  -max_len=65536
  -timeout=10
  -rss_limit_mb=2048
  -malloc_limit_mb=512
  -max_total_time="$seconds"
  -dict="$build/fuzz/vrml.dict"
  -artifact_prefix="$build/findings/"
  -close_fd_mask=3
  -print_final_stats=1
)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=0)
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/hps_read_fuzzer" "${args[@]}" "$build/corpus" "$seeds"
