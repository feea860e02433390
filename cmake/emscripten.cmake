# The toolchain of the browser build: Debian's emscripten (cmake --preset web).
#
# - The code relies on exceptions, which emscripten leaves off by default; JavaScript exceptions
#   (-fexceptions) are the kind that Debian's binaryen combines with Asyncify.
# - The optimiser of emscripten's linker is a node program that needs Debian's node modules
#   (acorn); the link step gets NODE_PATH through a launcher, so nobody has to set it.
# - Programs built for node (the scripted runner) run under node with --no-experimental-fetch,
#   without which node 20 cannot load the wasm file of this emscripten.

set(LV_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Where emscripten is installed")
set(CMAKE_CROSSCOMPILING_EMULATOR "node;--no-experimental-fetch"
    CACHE STRING "How programs built for node are run")
include("${LV_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

set(LV_NODE_MODULES "/usr/share/nodejs" CACHE PATH "The node modules emscripten's linker needs")
if(NOT EXISTS "${LV_NODE_MODULES}/acorn")
  message(WARNING "acorn is not in ${LV_NODE_MODULES}: optimised links will fail "
                  "(Debian: apt-get install node-acorn)")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${LV_NODE_MODULES}")
