#!/usr/bin/env bash
# Builds everything and runs every test twice: in the normal build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; checks the format and clang-tidy's checks,
# the installed programs and the Debian packages; and the browser version's tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_BUILD_TESTS=ON \
  -DLV_BUILD_BENCH=ON
cmake --build "$top/build" -j "$jobs"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

# The C++ files as .clang-format writes them, and clang-tidy's checks (.clang-tidy) clean.
"$top/tools/tidy.sh" "$top/build"

# Installed as a user installs it: into a temporary prefix, run from an empty folder; then the
# Debian packages, built twice to show they are reproducible, checked by lintian, and (as root)
# installed into a fresh Debian root and removed again.
"$top/tests/install/check-install.sh" "$top/build"
"$top/tests/install/check-package.sh" --twice "$top/build-package"
"$top/tests/install/check-server.sh" "$top/build-package"

# The browser version: built with emscripten; its page tested in headless Chromium, its scripted
# runner under node against the native one (the same keys give the same files); its measures.
(cd "$top" && cmake --preset web >/dev/null && cmake --build --preset web -j "$jobs")
(cd "$top/tests/web" && node --test page.test.mjs devices.test.mjs access.test.mjs habits.test.mjs \
  store.test.mjs deploy.test.mjs lvscript.test.mjs size.test.mjs)
node "$top/bench/web/measure.mjs" || echo "test.sh: the web measures could not be taken (not a test)"

# A bounded fuzz run of the database reader (clang's libFuzzer, with AddressSanitizer).
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLV_SANITIZE=ON \
  -DLV_BUILD_FUZZ=ON -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF -DLV_FUZZ_SECONDS=60
cmake --build "$top/build-fuzz" --target dbf_fuzz_run

cmake -S "$top" -B "$top/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_SANITIZE=ON
cmake --build "$top/build-sanitize" -j "$jobs"
(cd "$top/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
