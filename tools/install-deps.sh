#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing, and the
# node modules of the browser tests.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config        # the build
  libgtest-dev libgmock-dev               # the tests
  libbenchmark-dev                        # the benchmarks
  libvterm-dev                            # the terminal front end's test: a terminal emulator
  screen                                  # a terminal test runs LVSIMU inside GNU screen
  libsdl2-dev zlib1g-dev                  # the window front end; zlib reads the .psf.gz fonts
  libpng-dev                              # screen pictures as PNG files
  console-data console-setup-linux        # the console fonts of the window and the pictures
  xvfb                                    # the window front end's tests: a private X display
  libx11-dev                              # the window: destroyed or cut off from outside
  imagemagick                             # the picture tests: identify reads the PNG files
  xterm mlterm xdotool foot cage grim xwayland  # bench/terminal/sixel_screenshots.sh (not tests)
  python3-dbfread shapelib libshp-dev     # database interoperability tests and benchmark
  python3-dbf                             # another reader there: the header's update date
                                          # (gdal-bin and r-cran-foreign are read there too
                                          # when installed; too large to install by default)
  clang                                   # the fuzz target (libFuzzer)
  dpkg-dev file                           # the Debian package: build flags, library dependencies
  lintian desktop-file-utils groff-base   # the package's checks: lintian, desktop entry, man pages
  emscripten node-acorn                   # the browser version (acorn: emscripten's optimiser)
  chromium                                # the browser version's tests (headless)
)
# npm comes with some builds of node; Debian's own is a package of its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The browser tests drive Debian's chromium through puppeteer-core, at the version the lock
# file pins (it downloads no browser of its own).
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
stamp="$web_tests/node_modules/.installed-from-lock"
if ! cmp -s "$web_tests/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp "$web_tests/package-lock.json" "$stamp"
fi
