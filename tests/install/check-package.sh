#!/usr/bin/env bash
# Builds the Debian package with tools/package.sh and checks it: the files it installs, its
# dependencies, the share folder the programs were built for, and lintian's verdict (no error;
# its warnings are shown). With --twice the package is built a second time from a copy of the
# sources in another folder, and the two must be the same bytes.
#
#   tests/install/check-package.sh [--twice] [BUILD_DIR]   (BUILD_DIR: build-package)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/../.." && pwd)
twice=false
if [ "${1:-}" = "--twice" ]; then
  twice=true
  shift
fi
build=${1:-$top/build-package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

deb=$("$top/tools/package.sh" "$build" | tail -n 1)
[ -f "$deb" ] || fail "tools/package.sh made no package"
echo "check-package: $deb"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
expected=(usr/bin/lvsimu usr/bin/lvsimu-window usr/bin/lvdemo usr/bin/lvdemo-window
  usr/bin/lvscript usr/share/lumavero/lvcfg.ini usr/share/lumavero/LVMENU.INI
  usr/share/applications/lumavero-sim.desktop usr/share/icons/hicolor/scalable/apps/lumavero-sim.svg
  usr/share/icons/hicolor/32x32/apps/lumavero-sim.png usr/share/man/man1/lvsimu.1.gz
  usr/share/man/man1/lvsimu-window.1.gz usr/share/man/man1/lvdemo.1.gz
  usr/share/man/man1/lvdemo-window.1.gz usr/share/man/man1/lvscript.1.gz
  usr/share/doc/lumavero-sim/copyright usr/share/doc/lumavero-sim/changelog.Debian.gz
  usr/bin/ovhelp usr/share/lumavero/lumavero.hlp usr/share/man/man1/ovhelp.1.gz)
for file in "${expected[@]}"; do
  grep -qxF "./$file" <<<"$contents" || fail "the package lacks /$file"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qvx '\./'; then
  fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents")"
fi
grep -q '^\./usr/local' <<<"$contents" && fail "files under /usr/local"

depends=$(dpkg-deb --field "$deb" Depends)
for dependency in 'console-setup-linux | console-data' libsdl2-2.0-0 zlib1g libstdc++6; do
  grep -qF "$dependency" <<<"$depends" || fail "no dependency on $dependency: $depends"
done

dpkg-deb --extract "$deb" "$work/root"
grep -qaF /usr/share/lumavero "$work/root/usr/bin/lvsimu" ||
  fail "lvsimu does not look for the samples in /usr/share/lumavero"

# Lintian refuses the package on an error; what it warns about is shown.
lintian --fail-on error --display-info --pedantic "$deb" 2>/dev/null | sed 's/^/lintian: /' ||
  fail "lintian reports errors"

if $twice; then
  copy=$work/copy
  mkdir "$copy"
  tar -C "$top" --exclude='./build*' --exclude=./lvscript-out -cf - . | tar -C "$copy" -xf -
  again=$("$copy/tools/package.sh" "$copy/build-package" | tail -n 1)
  cmp "$deb" "$again" || {
    diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$again") >&2 || true
    fail "two builds of the same sources differ"
  }
  echo "check-package: built twice in two folders, the same bytes: $(sha256sum <"$deb" | cut -c1-16)"
fi
echo "check-package: the package is complete"
