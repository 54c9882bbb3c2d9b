#!/usr/bin/env bash
# Sets up everything the tests need (scripts/setup.sh test), builds, and runs every test: the
# unit and session tests under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded run of
# every fuzz target (FUZZ_SECONDS each, 60 by default), then the whole suite of the normal build,
# end-to-end tests in tmux included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" test
# (scripts/run.sh builds into the same directory without the tests.)
bash "$root/scripts/build.sh" -DMANUAL_TESTS=ON
echo "== unit and session tests under ASan and UBSan"
bash "$root/scripts/sanitize.sh"
echo "== fuzz targets, ${FUZZ_SECONDS:-60} s each"
bash "$root/scripts/fuzz.sh"
echo "== all tests"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
