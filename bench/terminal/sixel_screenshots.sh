#!/usr/bin/env bash
# Screenshots of the three demonstrations as sixel pictures in real terminals (xterm as a
# VT340, mlterm) under a private X display, and in foot under a headless Wayland compositor
# (cage, screenshots by grim), compared with the program's own F12 picture: the pixels above
# the terminal's last row (which is drawn as text) must be the same; in foot, whose cells are
# 7 pixels wide, the plot's pixels (the text is scaled). Not a test: it waits by the clock for
# the demonstrations to end. Needs Xvfb, xdotool, python3 and ImageMagick; a terminal that is
# not installed is skipped (Debian: xterm mlterm foot cage grim xwayland xdotool; the test
# set-up leaves them out, as no test needs them).
#   bench/terminal/sixel_screenshots.sh [build-folder]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display"

# shot NAME TERMINAL-COMMAND KEYS SECONDS: the picture of the screen after the keys.
shot() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf 'LVSTAT,"Descriptive Statistics"\r\n' >"$dir/LVMENU.INI"
  (cd "$dir" && exec $2 -e "$build/lvsimu") &
  local pid=$!
  sleep 4.5
  xdotool mousemove 200 200
  for key in $3; do xdotool key "$key"; sleep 0.4; done
  sleep "$4"
  xdotool key F12
  sleep 1.5
  import -window root "$dir/screen.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The fewest pixels that differ between the F12 picture's first HEIGHT rows and the screenshot
# at the window's inner corner (a few pixels of border).
differ() {
  local dir="$work/$1" height=$2 best=""
  convert "$dir/SCREEN01.PNG" -crop "640x$height+0+0" +repage "$dir/ref.png"
  for y in 0 1 2 3 4; do
    for x in 0 1 2 3 4; do
      convert "$dir/screen.png" -crop "640x$height+$x+$y" +repage "$dir/cut.png"
      n=$(compare -metric AE "$dir/cut.png" "$dir/ref.png" null: 2>&1 || true)
      n=${n%% *}
      if [ -z "$best" ] || [ "${n%.*}" -lt "$best" ]; then best=${n%.*}; fi
    done
  done
  echo "$best"
}

demos=("ci:b Return:4" "coin:c Return:25" "clt:d Return Return:12")
status=0
if command -v xterm >/dev/null; then
  for demo in "${demos[@]}"; do
    IFS=: read -r name keys seconds <<<"$demo"
    shot "xterm-$name" "xterm -ti vt340 -fn 8x16 -geometry 80x25+0+0" "$keys" "$seconds"
    n=$(differ "xterm-$name" 384)
    echo "xterm as VT340, 8 x 16 cells, $name: $n of $((640 * 384)) pixels differ"
    [ "$n" = 0 ] || status=1
  done
else
  echo "xterm is not installed: skipped"
fi
if command -v mlterm >/dev/null; then
  # mlterm's cells are not 8 x 16: the text is scaled, so only the screenshot is kept.
  shot "mlterm-ci" "mlterm -g 80x25+0+0 --sb=false" "b Return" 4
  cp "$work/mlterm-ci/screen.png" "${TMPDIR:-/tmp}/mlterm-ci.png"
  echo "mlterm: the screenshot is ${TMPDIR:-/tmp}/mlterm-ci.png"
else
  echo "mlterm is not installed: skipped"
fi
# foot: Wayland only. cage takes no virtual keyboard, so a relay types the keys: it runs the
# program on a pty of its own inside foot and passes everything through both ways.
if command -v foot >/dev/null && command -v cage >/dev/null && command -v grim >/dev/null; then
  cat >"$work/relay.py" <<'RELAY'
import fcntl, os, pty, select, sys, termios, time, tty
keys = [(float(t), k.encode().decode("unicode_escape").encode("latin-1"))
        for t, k in (part.split(":", 1) for part in sys.argv[1].split(";"))]
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
fcntl.ioctl(fd, termios.TIOCSWINSZ, size)
tty.setraw(0)
start = time.time()
while True:
    while keys and keys[0][0] <= time.time() - start:
        os.write(fd, keys.pop(0)[1])
    ready, _, _ = select.select([0, fd], [], [], 0.05)
    try:
        if fd in ready:
            data = os.read(fd, 65536)
            if not data:
                break
            os.write(1, data)
        if 0 in ready:
            os.write(fd, os.read(0, 4096))
    except OSError:
        break
RELAY
  # cage refuses to run as root: then as nobody, in folders of its own.
  chmod 755 "$work"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
  # name|keys (seconds:bytes, as the relay takes them)|seconds for the demonstration
  for demo in 'ci|4:b;4.5:\r|4' 'coin|4:c;4.5:\r|25' 'clt|4:d;4.5:\r;5:\r|12'; do
    IFS='|' read -r name keys seconds <<<"$demo"
    dir="$work/foot-$name"
    mkdir -p "$dir/xdg"
    printf 'LVSTAT,"Descriptive Statistics"\r\n' >"$dir/LVMENU.INI"
    chmod 777 "$dir" && chmod 700 "$dir/xdg"
    if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$dir/xdg"; fi
    end=$((6 + seconds))
    (cd "$dir" && exec "${as_user[@]}" env XDG_RUNTIME_DIR="$dir/xdg" HOME="$dir" \
      WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
      timeout $((end + 10)) cage -- foot -W 80x25 python3 "$work/relay.py" \
      "$keys;$end:\x1b[24~" "$build/lvsimu" >/dev/null 2>&1) &
    cage_pid=$!
    sleep $((end + 3))
    "${as_user[@]}" env XDG_RUNTIME_DIR="$dir/xdg" WAYLAND_DISPLAY=wayland-0 grim "$dir/screen.png"
    kill "$cage_pid" 2>/dev/null || true
    wait "$cage_pid" 2>/dev/null || true
    convert "$dir/screen.png" -depth 8 "rgb:$dir/screen.rgb"
    convert "$dir/SCREEN01.PNG" -depth 8 "rgb:$dir/ref.rgb"
    n=$(python3 - "$dir" <<'COMPARE'
import sys
d = sys.argv[1]
shot = open(d + "/screen.rgb", "rb").read()
ref = open(d + "/ref.rgb", "rb").read()
width = 1280  # cage's headless output
at = lambda buf, w, x, y: buf[(y * w + x) * 3:(y * w + x) * 3 + 3]
# The plot's columns 10..60 and rows 3..21, the window's inner corner at (2, 2).
print(sum(at(shot, width, 2 + x, 2 + y) != at(ref, 640, x * 640 // 560, y)
          for y in range(32, 336) for x in range(70, 420)))
COMPARE
)
    echo "foot, 7 x 16 cells, $name: $n of $((350 * 304)) plot pixels differ"
    [ "$n" = 0 ] || status=1
  done
else
  echo "foot (or cage, grim) is not installed: skipped"
fi
exit $status
