#!/usr/bin/env bash
# Builds the Debian package of the reader and prints its path. The build is made the way Debian
# builds its own packages: the compiler and linker flags of dpkg-buildflags with every hardening
# feature, and the system's shared libraries (ncurses, the C++ runtime) rather than copies linked
# into the program.
#
#   scripts/package.sh [--build-dir DIR] [--no-setup] [-- CMAKE-SETTINGS...]
#
#   --build-dir  where to build (default build-package/); the package lands in DIR/package/
#   --no-setup   do not install missing Debian packages first (scripts/setup.sh)
#   -- ...       settings for cmake, such as -DMANUAL_PACKAGE_MAINTAINER="Name <address>"
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
setup=1
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --no-setup) setup=0; shift ;;
    --) shift; settings=("$@"); break ;;
    -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (try --help)" >&2; exit 2 ;;
  esac
done
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

if [ "$setup" = 1 ]; then bash "$root/scripts/setup.sh" >&2; fi
# dpkg-buildflags maps the directory it runs in to "." in the debugging information.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DMANUAL_TESTS=OFF -DMANUAL_STATIC_RUNTIME=OFF -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" ${settings[@]+"${settings[@]}"} >&2
cmake --build "$build" --target manual >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package") >&2
debs=("$build"/package/manual_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${debs[0]}"
