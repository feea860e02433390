#!/usr/bin/env bash
# Builds LVSIMU and starts it in run/, which holds a sample lvcfg.ini, LVMENU.INI and the help
# file lumavero.hlp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target lvsimu lvdemo lvscript ovhelp
cd "$top/run"
# F1 runs the help viewer ovhelp through the shell, which finds it on PATH.
export PATH="$top/build:$PATH"
exec "$top/build/lvsimu"
