#!/usr/bin/env bash
# Builds the browser version (build-web/site/, a static site that any web server can serve) and
# serves it on http://127.0.0.1:8000/ until Ctrl+C. Another port: tools/web.sh PORT.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
if [[ ! $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "not a port: $port (tools/web.sh PORT, PORT from 1 to 65535)" >&2
  exit 2
fi

# Fails, saying why, when the server could not have the port: it asks for the port as the server
# does (address reuse allowed), and lets it go.
check_port() {
  python3 - "$port" <<'PY'
import errno, socket, sys
port = int(sys.argv[1])
with socket.socket() as probe:
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            sys.exit(f"port {port} is busy: tools/web.sh PORT")
        sys.exit(f"port {port} cannot be had ({error.strerror}): tools/web.sh PORT")
PY
}

# Before the build, so that a busy port is known at once, and again just before serving.
check_port
"$top/tools/install-deps.sh"
cd "$top"
cmake --preset web >/dev/null
cmake --build --preset web
check_port
echo "LUMAVERO in the browser: http://127.0.0.1:$port/"
cd "$top/build-web/site"
exec python3 -m http.server "$port" --bind 127.0.0.1
