#!/usr/bin/env bash
# Builds the Debian package of the checked-out sources in a build folder of its own and prints
# the path of the .deb (lumavero-sim_VERSION_ARCH.deb) as its last line.
#
#   tools/package.sh [BUILD_DIR]      (BUILD_DIR: build-package in the source folder)
#
# The package is reproducible: built twice from one commit, in any two folders, it has the same
# bytes. Its time stamps are SOURCE_DATE_EPOCH (the last commit's time unless it is set), the
# compiler maps the source and build folders away, and the programs are stripped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" >&2
build=${1:-$top/build-package}
mkdir -p "$build"
build=$(cd "$build" && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null ||
    dpkg-parsechangelog -l "$top/packaging/changelog" -STimestamp)
fi
export SOURCE_DATE_EPOCH
umask 022

# Debian's build flags (hardening included), with no folder of this build left in the output.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags+=" -ffile-prefix-map=$top=. -ffile-prefix-map=$build=."
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DLV_DEBIAN_PACKAGE=ON -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF -DLV_SANITIZE=OFF -DLV_BUILD_FUZZ=OFF \
  -DCMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS="OWNER_READ;OWNER_WRITE;OWNER_EXECUTE;GROUP_READ;GROUP_EXECUTE;WORLD_READ;WORLD_EXECUTE" \
  >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
