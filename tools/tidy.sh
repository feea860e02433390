#!/usr/bin/env bash
# The tree's static checks: its C++ files formatted as .clang-format says (nothing is changed:
# a file that is not fails the check), and clang-tidy's checks of .clang-tidy over every file
# the build compiles. The build folder (default: build) needs compile_commands.json, which
# every configure writes.
#   tools/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}

cd "$top"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "tidy.sh: the files above are not formatted as .clang-format says (clang-format -i)" >&2
  exit 1
fi

if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy.sh: $build/compile_commands.json is missing: configure the build first" >&2
  exit 2
fi
# The project's own files only: not the generated ones in the build folder. Only the findings
# are shown, not each file's command line and count of the warnings left out.
status=0
output=$(run-clang-tidy -p "$build" -j "$(nproc)" -quiet \
  "^$top/(platform|ui|shell|sim|db|help|demo|web|tools|tests|bench|fuzz)/" 2>&1) || status=$?
grep -Ev $'^(\e\\[[0-9;]*m)*clang-tidy-[0-9]+ |warnings? generated\\.' <<<"$output" || true
if [ "$status" -ne 0 ]; then
  echo "tidy.sh: clang-tidy found the faults above" >&2
fi
exit "$status"
