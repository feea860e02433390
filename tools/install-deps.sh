#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config        # the build
  libgtest-dev libgmock-dev               # the tests
  libbenchmark-dev                        # the benchmarks
  libvterm-dev                            # the terminal front end's test: a terminal emulator
  libsdl2-dev zlib1g-dev                  # the window front end; zlib reads the .psf.gz fonts
  libpng-dev                              # screen pictures as PNG files
  console-data console-setup-linux        # the console fonts of the window and the pictures
  xvfb                                    # the window front end's tests: a private X display
  libx11-dev                              # the window front end's tests: a window destroyed
  imagemagick                             # the picture tests: identify reads the PNG files
  python3-dbfread shapelib libshp-dev     # database interoperability tests and benchmark
  clang                                   # the fuzz target (libFuzzer)
  dpkg-dev file                           # the Debian package: build flags, library dependencies
  lintian desktop-file-utils groff-base   # the package's checks: lintian, desktop entry, man pages
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
