#!/usr/bin/env bash
# Sets up, builds and starts the reader on the shipped sample manual.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/sample"
exec "$root/build/manual"
