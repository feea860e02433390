#!/usr/bin/env bash
# Builds the Debian packages of the checked-out sources (debian/) with dpkg-buildpackage, in a
# build folder of its own, and prints the paths of the two packages, lumavero-sim-x11 and
# then lumavero-sim (the last line). Their -dbgsym packages are beside them.
#
#   tools/package.sh [BUILD_DIR]      (BUILD_DIR: build-package in the source folder)
#
# The packages are reproducible: built twice from one source, in any two folders, they have the
# same bytes (dpkg-buildpackage takes the time stamps from debian/changelog; Debian's build flags
# map the build folder away). LV_MAINTAINER and LV_HOMEPAGE, when set, give the packages'
# Maintainer and Homepage fields in place of debian/control's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" package >&2
build=${1:-$top/build-package}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# dpkg-buildpackage builds in the source folder and puts the packages beside it: a copy of the
# sources in the build folder keeps both out of the checkout.
source=$build/lumavero-sim
rm -rf "$source" "$build"/*.deb "$build"/*.buildinfo "$build"/*.changes
mkdir "$source"
tar -C "$top" --exclude='./build*' --exclude=./.git --exclude=./lvscript-out \
  --exclude=./tests/web/node_modules -cf - . | tar -C "$source" -xf -
umask 022
(cd "$source" && dpkg-buildpackage -us -uc -b) >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log" >&2
  echo "package: dpkg-buildpackage failed; the whole log is $build/build.log" >&2
  exit 1
}
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
for package in lumavero-sim-x11 lumavero-sim; do
  deb=$build/${package}_${version}_${arch}.deb
  [ -f "$deb" ] || {
    echo "package: $deb was not made" >&2
    exit 1
  }
  echo "$deb"
done
