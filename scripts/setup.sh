#!/usr/bin/env bash
# Installs what building, testing and packaging the reader needs (Debian packages), when it is
# missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
  libbenchmark-dev libcups2-dev cups cups-client tmux clang libclang-rt-14-dev ncurses-term
  dpkg-dev file man-db groff-base mandoc lintian xvfb xterm xdotool strace cups-filters
  poppler-utils fonts-dejavu-core perl)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
