#!/usr/bin/env bash
# Builds the Debian packages with tools/package.sh and checks them: the files each installs, the
# dependencies (the terminal package pulls in nothing of a desktop), the share folder the
# programs were built for, the installed menu starting LVDEMO from PATH, and lintian's verdict
# (no error, no warning; the rest is shown). With --twice the packages are built a second time
# from a copy of the sources in another folder, and each must be the same bytes.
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

mapfile -t debs < <("$top/tools/package.sh" "$build")
[ ${#debs[@]} -eq 2 ] || fail "tools/package.sh did not name two packages: ${debs[*]}"
x11=${debs[0]}
base=${debs[1]}
# The debug symbols' package of a package.
dbgsym() { echo "$(dirname "$1")/$(basename "$1" | sed 's/_/-dbgsym_/')"; }
for deb in "$x11" "$base" "$(dbgsym "$x11")" "$(dbgsym "$base")"; do
  [ -f "$deb" ] || fail "not made: $deb"
  echo "check-package: $deb"
done

# has PACKAGE FILE...: the package holds each file.
has() {
  local deb=$1 contents
  shift
  contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
  for file in "$@"; do
    grep -qxF "./$file" <<<"$contents" || fail "$(basename "$deb") lacks /$file"
  done
  if grep -v '^\./usr/' <<<"$contents" | grep -qvx '\./'; then
    fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents")"
  fi
  ! grep -q '^\./usr/local' <<<"$contents" || fail "files under /usr/local"
}
has "$base" usr/bin/lvsimu usr/bin/lvdemo usr/bin/lvscript usr/bin/ovhelp \
  usr/share/lumavero/lvcfg.ini usr/share/lumavero/LVMENU.INI usr/share/lumavero/lumavero.hlp \
  usr/share/man/man1/lvsimu.1.gz usr/share/man/man1/lvdemo.1.gz usr/share/man/man1/lvscript.1.gz \
  usr/share/man/man1/ovhelp.1.gz usr/share/doc/lumavero-sim/copyright \
  usr/share/doc/lumavero-sim/changelog.Debian.gz usr/share/doc/lumavero-sim/README.md.gz
has "$x11" usr/bin/lvsimu-window usr/bin/lvdemo-window usr/share/applications/lumavero-sim.desktop \
  usr/share/icons/hicolor/scalable/apps/lumavero-sim.svg \
  usr/share/icons/hicolor/32x32/apps/lumavero-sim.png usr/share/man/man1/lvsimu-window.1.gz \
  usr/share/man/man1/lvdemo-window.1.gz usr/share/doc/lumavero-sim-x11/copyright
dpkg-deb --contents "$base" | grep -q -e -window -e applications/ -e icons/ &&
  fail "the terminal package holds the window's files"
grep -q "Expat" <(dpkg-deb --fsys-tarfile "$base" | tar -xOf - ./usr/share/doc/lumavero-sim/copyright) ||
  fail "the copyright file does not grant the MIT (Expat) licence"

# The terminal package needs no desktop: no X, SDL, sound, D-Bus or console package.
depends=$(dpkg-deb --field "$base" Depends)
for dependency in libpng16-16 zlib1g libstdc++6; do
  grep -qF "$dependency" <<<"$depends" || fail "no dependency on $dependency: $depends"
done
if grep -qiE 'sdl|x11|xcb|asound|pulse|dbus|console|kbd|keyboard' <<<"$depends"; then
  fail "the terminal package depends on a desktop's or console's package: $depends"
fi
version=$(dpkg-deb --field "$base" Version)
x11_depends=$(dpkg-deb --field "$x11" Depends)
for dependency in "lumavero-sim (= $version)" libsdl2-2.0-0; do
  grep -qF "$dependency" <<<"$x11_depends" || fail "lumavero-sim-x11 does not depend on $dependency"
done

root=$work/root
dpkg-deb --extract "$base" "$root"
grep -qaF /usr/share/lumavero "$root/usr/bin/lvsimu" ||
  fail "lvsimu does not look for the samples in /usr/share/lumavero"
# The installed menu's fourth module is LVDEMO, the installed lvdemo on PATH.
mkdir "$work/home"
(cd "$work/home" && printf '{snap menu}4' | PATH="$root/usr/bin:/usr/bin:/bin" \
  "$root/usr/bin/lvscript" --share "$root/usr/share/lumavero" --out out lvsimu >/dev/null) ||
  fail "lvscript failed"
grep -qx 'exec LVDEMO' "$work/home/out/events.log" ||
  fail "the menu's LVDEMO did not start lvdemo: $(cat "$work/home/out/events.log")"

# Lintian refuses the packages on an error or a warning; the rest is shown.
changes=${base%.deb}.changes
lintian --fail-on error,warning --display-info --pedantic "$changes" 2>/dev/null |
  sed 's/^/lintian: /' || fail "lintian reports errors or warnings"

if $twice; then
  copy=$work/copy
  mkdir "$copy"
  tar -C "$top" --exclude='./build*' --exclude=./.git --exclude=./lvscript-out \
    --exclude=./tests/web/node_modules -cf - . | tar -C "$copy" -xf -
  mapfile -t again < <("$copy/tools/package.sh" "$copy/build-package")
  for i in 0 1; do
    for deb in "${debs[$i]}" "$(dbgsym "${debs[$i]}")"; do
      other=$(dirname "${again[$i]}")/$(basename "$deb")
      cmp "$deb" "$other" || {
        diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$other") >&2 || true
        fail "two builds of the same sources differ: $(basename "$deb")"
      }
    done
  done
  echo "check-package: built twice in two folders, the same bytes: $(cat "${debs[@]}" | sha256sum | cut -c1-16)"
fi
echo "check-package: the packages are complete"
