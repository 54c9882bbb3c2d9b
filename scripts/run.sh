#!/usr/bin/env bash
# Sets up what building and running the reader needs (scripts/setup.sh run), builds it without
# the tests and starts it on the shipped sample manual.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" run
bash "$root/scripts/build.sh" -DMANUAL_TESTS=OFF
cd "$root/sample"
exec "$root/build/manual"
