#!/usr/bin/env bash
# Screenshots of the three demonstrations as sixel pictures in real terminals (xterm as a
# VT340, mlterm) under a private X display, compared with the program's own F12 picture: the
# pixels above the terminal's last row (which is drawn as text) must be the same. Not a test:
# it waits by the clock for the demonstrations to end. Needs Xvfb, xdotool and ImageMagick;
# a terminal that is not installed is skipped.
#   bench/terminal/sixel_screenshots.sh [build-folder]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
exit $status
