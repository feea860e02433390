#!/usr/bin/env bash
# Installs the Debian packages that are missing for what the caller is about to do, without a
# question, as root or through sudo.
#
#   tools/install-deps.sh run        build and run the terminal programs (tools/run.sh)
#   tools/install-deps.sh package    also build the Debian packages (tools/package.sh)
#   tools/install-deps.sh [test]     everything: the window, the tests, the browser version and
#                                    its tests, the package checks (tools/test.sh, tools/web.sh),
#                                    with the browser tests' node modules from the npm registry
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-test}

# The build and the terminal programs. console-setup-linux brings the console fonts that are
# built into the programs (their sixel and PNG pictures draw with them).
run_packages=(
  cmake ninja-build g++ pkg-config        # the build
  zlib1g-dev libpng-dev                   # the fonts as the packages ship them; PNG pictures
  console-setup-linux                     # the console fonts the programs are built with
)
# The Debian packages: what debian/control asks to build with, and what checks them.
package_packages=(
  debhelper dpkg-dev file                 # dpkg-buildpackage, library dependencies
  libsdl2-dev libx11-dev                  # the window programs of lumavero-sim-x11
  lintian desktop-file-utils groff-base   # the package's checks: lintian, desktop entry, man pages
)
test_packages=(
  libgtest-dev libgmock-dev               # the tests
  libbenchmark-dev                        # the benchmarks
  libvterm-dev                            # the terminal front end's test: a terminal emulator
  console-data                            # the font the tests compare pictures with
  screen                                  # a terminal test runs LVSIMU inside GNU screen
  xvfb                                    # the window front end's tests: a private X display
  imagemagick                             # the picture tests: identify reads the PNG files
  python3-dbfread shapelib libshp-dev     # database interoperability tests and benchmark
  python3-dbf                             # another reader there: the header's update date
                                          # (gdal-bin and r-cran-foreign are read there too
                                          # when installed; too large to install by default)
  clang                                   # the fuzz target (libFuzzer)
  clang-format clang-tidy                 # tools/tidy.sh: the format and tidy checks
  debootstrap                             # the packages installed into a fresh Debian root
  emscripten node-acorn                   # the browser version (acorn: emscripten's optimiser)
  chromium                                # the browser version's tests (headless)
)

case $what in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
    # npm comes with some builds of node; Debian's own is a package of its own.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
  *)
    echo "usage: tools/install-deps.sh [run|package|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # sudo resets the environment: the front end that asks nothing is passed through env.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      cat >&2 <<EOF
install-deps: these Debian packages are missing, and installing them needs root:
  ${missing[*]}
There is no sudo here. As root, run:
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}
then run this command again.
EOF
      exit 1
    fi
    as_root=(sudo "${as_root[@]}")
  fi
  echo "Installing: ${missing[*]}"
  # console-data would otherwise offer to change the console's keymap: it is left as it is.
  if [[ " ${missing[*]} " == *" console-data "* ]]; then
    echo "console-data console-data/keymap/policy select Don't touch keymap" |
      "${as_root[@]}" debconf-set-selections
  fi
  "${as_root[@]}" apt-get update -qq
  # The programs themselves need none of the recommended packages.
  recommends=()
  [ "$what" = run ] && recommends=(--no-install-recommends)
  "${as_root[@]}" apt-get install -y -qq "${recommends[@]}" "${missing[@]}"
fi

if [ "$what" = test ]; then
  # The browser tests drive Debian's chromium through puppeteer-core, at the version the lock
  # file pins (it downloads no browser of its own).
  web_tests=$top/tests/web
  stamp=$web_tests/node_modules/.installed-from-lock
  if ! cmp -s "$web_tests/package-lock.json" "$stamp" 2>/dev/null; then
    (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$web_tests/package-lock.json" "$stamp"
  fi
fi
