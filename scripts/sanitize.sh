#!/usr/bin/env bash
# Builds the reader and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs every unit and session test under them; the end-to-end tests (label e2e)
# are left out. SANITIZE_BUILD_DIR names another build directory. Exits non-zero when a test
# fails or a sanitizer reports anything (a report ends the test that made it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-asan}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMANUAL_SANITIZE=ON \
  -DMANUAL_TESTS=ON >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest -LE e2e --output-on-failure -j"$(nproc)"
