#!/usr/bin/env bash
# The reliability run: the whole native test suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, -O1) into
# build/sanitize, then every fuzz target for a few seconds.
#   scripts/sanitize.sh [FUZZ_SECONDS]     (default 5; 0 skips the fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
jobs=${JOBS:-$(nproc)}

CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DRETRODISK_WERROR=ON \
      -DRETRODISK_SANITIZE=ON -DRETRODISK_FUZZ=ON >/dev/null
cmake --build build/sanitize -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [[ $seconds != 0 ]]; then
  echo "== fuzz targets, ${seconds} s each"
  # A fixed seed: the short run of the test script explores the same inputs
  # each time; tools/fuzz alone explores new ones.
  FUZZ_SEED=${FUZZ_SEED:-1} tools/fuzz "$seconds" build/sanitize
fi
