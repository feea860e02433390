#!/usr/bin/env bash
# Builds the browser version (build-web/site/, a static site that any web server can serve) and
# serves it on http://127.0.0.1:8000/ until Ctrl+C. Another port: tools/web.sh PORT.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
"$top/tools/install-deps.sh"
cd "$top"
cmake --preset web >/dev/null
cmake --build --preset web
echo "LUMAVERO in the browser: http://127.0.0.1:$port/"
cd "$top/build-web/site"
exec python3 -m http.server "$port" --bind 127.0.0.1
