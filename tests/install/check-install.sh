#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the result as a user meets it: the files
# are in place, the manual pages and the desktop entry are well formed, and the installed
# lvscript, started in an empty folder, shows the menu of the installed samples and generates a
# database there, writing nothing into the share folder, and its menu starts LVDEMO from PATH.
#
#   tests/install/check-install.sh [BUILD_DIR]      (BUILD_DIR: build in the source folder)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share/lumavero

expected=(bin/lvsimu bin/lvdemo bin/lvscript share/lumavero/lvcfg.ini share/lumavero/LVMENU.INI
  share/man/man1/lvsimu.1.gz share/man/man1/lvscript.1.gz share/man/man1/lvdemo.1.gz
  share/doc/lumavero-sim/copyright share/doc/lumavero-sim/README.md bin/ovhelp share/lumavero/lumavero.hlp share/man/man1/ovhelp.1.gz)
if [ -e "$build/lvsimu-window" ]; then
  expected+=(bin/lvsimu-window bin/lvdemo-window share/applications/lumavero-sim.desktop
    share/icons/hicolor/scalable/apps/lumavero-sim.svg
    share/icons/hicolor/32x32/apps/lumavero-sim.png share/man/man1/lvsimu-window.1.gz)
fi
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# The manual pages render without a complaint from the formatter.
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$page does not render"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
desktop=$prefix/share/applications/lumavero-sim.desktop
if [ -e "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
fi

# The installed programs know where they were installed to look for the samples.
configured_share=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")/share/lumavero
grep -qaF "$configured_share" "$prefix/bin/lvsimu" ||
  fail "lvsimu does not look for the samples in $configured_share"

# A run in an empty folder: the menu of the samples, then a database of three records.
home=$work/home
mkdir "$home"
cd "$home"
keys='{snap menu}a2{Enter}{Enter}10,2.2{Enter}e3{Enter}test{Enter}{snap done}{Enter}{Esc}'
status=0
printf '%s' "$keys" | "$prefix/bin/lvscript" --share "$share" --out out lvsimu || status=$?
[ "$status" -eq 0 ] || fail "lvscript ended with status $status"
grep -qF 'A) Generate Data Sets' out/menu.json || fail "no menu: $(cat out/menu.json)"
grep -qF '3) >>>Data Generation and Simulations<<<' out/menu.json ||
  fail "the menu does not list the sample modules"
grep -qF 'Database contains 3 records.' out/done.json || fail "no database: $(cat out/done.json)"
[ -f TEST.dbf ] || fail "TEST.dbf is not in the current folder"
# dBASE III: 32-byte header, two 32-byte field descriptors, the terminator, 3 records of 21 bytes.
[ "$(stat -c %s TEST.dbf)" -eq 160 ] || fail "TEST.dbf has $(stat -c %s TEST.dbf) bytes"
[ "$(od -An -tu1 -j4 -N1 TEST.dbf | tr -d ' ')" -eq 3 ] || fail "TEST.dbf does not count 3 records"
[ "$(ls -A "$home" | tr '\n' ' ')" = "TEST.dbf out " ] || fail "stray files: $(ls -A "$home")"
[ "$(cd "$share" && ls -A | grep -v '^lumavero.hlp$' | tr '\n' ' ')" = "LVMENU.INI lvcfg.ini " ] ||
  fail "the share folder changed: $(ls -A "$share")"
cmp -s "$share/lvcfg.ini" "$top/run/lvcfg.ini" || fail "the sample lvcfg.ini changed"

# The menu's fourth module, LVDEMO, is the installed lvdemo on PATH (by its DOS name).
mkdir "$work/demo"
(cd "$work/demo" && printf '{snap menu}4' | PATH="$prefix/bin:/usr/bin:/bin" \
  "$prefix/bin/lvscript" --share "$share" --out out lvsimu >/dev/null) || fail "lvscript failed"
grep -qx 'exec LVDEMO' "$work/demo/out/events.log" ||
  fail "the menu's LVDEMO did not start lvdemo: $(cat "$work/demo/out/events.log")"

# Installed into other prefixes than the configured one, and one of them moved as a whole: each
# finds its own share folder from where its programs are. The samples of each say which they are.
cd "$work"
for name in one two; do
  cmake --install "$build" --prefix "$work/$name" >/dev/null
  sed -i "s/Data Entry and Editing/Data Entry of prefix $name/" "$work/$name/share/lumavero/LVMENU.INI"
  { printf 'The help installed in prefix %s\r\n' "$name"; cat "$top/run/lumavero.hlp"; } \
    >"$work/$name/share/lumavero/lumavero.hlp"
done
mv "$work/two" "$work/moved"
for place in one:one moved:two; do
  dir=$work/${place%%:*} name=${place##*:}
  home=$work/home-$name
  mkdir "$home"
  cd "$home"
  status=0
  printf '{snap menu}{Esc}' | "$dir/bin/lvscript" --installed --out "$work/out-$name" lvsimu ||
    status=$?
  [ "$status" -eq 0 ] || fail "lvscript of prefix $name ended with status $status"
  grep -qF "Data Entry of prefix $name" "$work/out-$name/menu.json" ||
    fail "lvscript of prefix $name did not read its own samples: $(cat "$work/out-$name/menu.json")"
  # The help viewer, in a terminal of its own; Esc until it leaves.
  for _ in $(seq 80); do printf '\033' && sleep 0.25; done 2>/dev/null |
    TERM=xterm timeout 30 script -qec "stty cols 80 rows 25; exec '$dir/bin/ovhelp' lumavero.hlp" \
      /dev/null >"$work/ovhelp-$name.out" 2>&1 || true
  grep -aqF "The help installed in prefix $name" "$work/ovhelp-$name.out" ||
    fail "ovhelp of prefix $name did not show its own help file: $(tr -c '[:print:]' ' ' <"$work/ovhelp-$name.out" | tr -s ' ' | head -c 400)"
  [ -z "$(ls -A "$home")" ] || fail "stray files in the folder of prefix $name: $(ls -A "$home")"
done

echo "check-install: the installed programs work from an empty folder, wherever they are installed"
