#!/usr/bin/env bash
# Builds the terminal programs and starts LVSIMU in run/, which holds a sample lvcfg.ini,
# LVMENU.INI and the help file lumavero.hlp. Installs only what that needs (no test tools, no
# browser tool chain, nothing from outside Debian).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" run
# A first build leaves out the tests and benchmarks, whose libraries are not installed here;
# once tools/test.sh has configured the folder, its choice stays.
options=()
[ -f "$top/build/CMakeCache.txt" ] || options=(-DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$top/build" --target lvsimu lvdemo lvscript ovhelp
cd "$top/run"
# F1 runs the help viewer ovhelp through the shell, which finds it on PATH.
export PATH="$top/build:$PATH"
exec "$top/build/lvsimu"
