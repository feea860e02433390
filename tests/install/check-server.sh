#!/usr/bin/env bash
# Installs the Debian packages into a fresh minimal Debian root (debootstrap's minbase, in a
# temporary folder, through chroot) as a school's administrator installs them, and checks:
# lumavero-sim pulls in no X, SDL, sound, D-Bus or console package, its menu starts the
# installed LVDEMO, and F12 saves a PNG picture with no console font package installed;
# lumavero-sim-x11 gives the window and the desktop entry; removing both (and autoremove)
# leaves the root's package list as it was and no file of theirs.
#
#   tests/install/check-server.sh DIR      (DIR holds the two .deb files of tools/package.sh)
#
# Needs root, debootstrap and Debian's mirror (as apt is configured); says why and does nothing
# without them.
set -euo pipefail
export LC_ALL=C
debs=$(cd "${1:?the folder of the .deb files}" && pwd)

if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null 2>&1; then
  echo "check-server: skipped (needs root and debootstrap)"
  exit 0
fi
fail() {
  echo "check-server: $*" >&2
  exit 1
}
base=$(ls "$debs"/lumavero-sim_*.deb)
x11=$(ls "$debs"/lumavero-sim-x11_*.deb)

root=$(mktemp -d /tmp/lv-server.XXXXXX)
trap 'rm -rf --one-file-system "$root"' EXIT
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
debootstrap --variant=minbase bookworm "$root" "${mirror:-http://deb.debian.org/debian}" \
  >"$root.log" 2>&1 || {
  tail -n 20 "$root.log" >&2
  rm -f "$root.log"
  fail "debootstrap failed"
}
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir "$root/debs"
cp "$base" "$x11" "$root/debs/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive bash -c "$1" </dev/null; }
packages() { in_root 'dpkg-query -W -f="\${Package}\n" | sort'; }

before=$(packages)
in_root "apt-get install -y -qq /debs/$(basename "$base")" >/dev/null 2>&1 ||
  fail "lumavero-sim does not install"
brought=$(comm -13 <(echo "$before") <(packages) | tr '\n' ' ')
echo "check-server: lumavero-sim brings: $brought"
if grep -qiE 'x11|xcb|sdl|pulse|asound|dbus|console|kbd|keyboard' <<<"$brought"; then
  fail "lumavero-sim pulls in a desktop's or console's package"
fi
[ ! -e "$root/usr/share/consolefonts" ] || fail "a console font package came along"
in_root 'mkdir /home/pupil && cd /home/pupil &&
  printf "{snap menu}{F12}4" | lvscript --share /usr/share/lumavero --out out lvsimu' >/dev/null ||
  fail "the installed lvscript failed"
grep -qx 'exec LVDEMO' "$root/home/pupil/out/events.log" ||
  fail "the menu's LVDEMO did not start lvdemo: $(cat "$root/home/pupil/out/events.log")"
[ "$(head -c 8 "$root/home/pupil/SCREEN01.PNG" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "F12 saved no PNG picture: $(ls "$root/home/pupil")"

in_root "apt-get install -y -qq /debs/$(basename "$x11")" >/dev/null 2>&1 ||
  fail "lumavero-sim-x11 does not install"
for file in usr/bin/lvsimu-window usr/bin/lvdemo-window usr/share/applications/lumavero-sim.desktop; do
  [ -e "$root/$file" ] || fail "lumavero-sim-x11 did not install /$file"
done

in_root 'apt-get remove -y -qq lumavero-sim-x11 lumavero-sim && apt-get autoremove -y -qq --purge' \
  >/dev/null 2>&1 || fail "the packages do not remove"
left=$(comm -3 <(echo "$before") <(packages) | tr -d '\t' | tr '\n' ' ')
[ -z "$left" ] || fail "after removing, the package list differs: $left"
for file in usr/share/lumavero usr/share/doc/lumavero-sim usr/share/doc/lumavero-sim-x11 \
  usr/bin/lvsimu usr/share/applications/lumavero-sim.desktop; do
  [ ! -e "$root/$file" ] || fail "left behind: /$file"
done
echo "check-server: on a fresh Debian root the packages install, work and remove leaving nothing"
