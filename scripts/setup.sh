#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose:
#
#   scripts/setup.sh [--list] [run | test]
#
#   run     building the reader and running it (scripts/run.sh): the compiler, cmake, ninja,
#           pkg-config, the ncurses and CUPS headers and the descriptions of more terminals
#   test    (the default) all of that, and what the tests, the sanitizer and fuzz builds, the
#           benchmarks and the Debian package need (scripts/test.sh)
#   --list  print the packages of the set, one a line, and install nothing
#
# When nothing is missing it does nothing, as any user. Otherwise installing takes root: as root
# it runs apt-get update and then one apt-get install of every missing package; as another user
# it does the same through sudo. Without root or sudo it installs nothing, says in one sentence
# what to do, and exits with status 1.
set -euo pipefail

run_packages=(build-essential cmake ninja-build pkg-config libncurses-dev libcups2-dev
  ncurses-term)
# Beyond those: the unit tests and benchmarks (googletest, benchmark), the fuzz targets (clang
# with its libFuzzer runtime), the end-to-end tests (tmux, a private spooler and its filters,
# Xvfb with xterm and the other terminals they are tried in, strace, perl, poppler for the PDF
# of a formatting queue) and the Debian package and its manual page (dpkg-dev, file, lintian,
# man, groff, mandoc).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev tmux cups
  cups-client cups-filters poppler-utils fonts-dejavu-core xvfb xterm xdotool screen
  rxvt-unicode stterm pterm strace perl dpkg-dev file man-db groff-base mandoc lintian)

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
}

list=0
purpose="test"
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=1 ;;
    run | test) purpose="$1" ;;
    -h | --help) usage; exit 0 ;;
    *) echo "setup.sh: unknown argument: $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

packages=("${run_packages[@]}")
if [ "$purpose" = test ]; then packages+=("${test_packages[@]}"); fi
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "setup.sh: this is not a Debian system with dpkg and apt-get, so install by hand what" \
    "scripts/setup.sh --list $purpose names (or its equivalents) and run scripts/build.sh." >&2
  exit 1
fi

# Installed means installed: a package that was removed but left its configuration files behind
# is known to dpkg too.
missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null || true)"
  [ "$status" = installed ] || missing+=("$p")
done
((${#missing[@]})) || exit 0

as_root=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: installing the missing Debian packages (${missing[*]}) takes root, but" \
      "this is not root and has no sudo: run it as root, or have root run" \
      "'apt-get install ${missing[*]}' first." >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "setup.sh: installing ${missing[*]}" >&2
# sudo clears the environment, so the setting goes on the command line.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "${missing[@]}"
