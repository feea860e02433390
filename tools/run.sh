#!/usr/bin/env bash
# Builds LVSIMU and starts it in run/, which holds a sample lvcfg.ini and LVMENU.INI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target lvsimu lvdemo lvscript
cd "$top/run"
exec "$top/build/lvsimu"
