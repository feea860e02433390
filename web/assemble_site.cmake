# Assembles the static site from the built program and the page's files (cmake -P):
#   PROGRAM_DIR  lumavero.js and lumavero.wasm      PAGE_DIR  index.html, sw.js, the manifest
#   PAGE_FILES   the files of PAGE_DIR that index.html loads, separated by "|"
#   ICON_DIR     the icons                          SITE      the site's folder, made afresh
# The files the page loads are named by a hash of their content (page.1a2b3c4d5e6f7a8b.js), and
# index.html names them so: a browser that has one version's index.html loads only that
# version's files, and a new version reaches it at its next load. The service worker (sw.js)
# gets the site's version (a hash of all the files) and the list of files it keeps offline.
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}/icons")

set(hashes "")
set(offline "")
# The copy of a file under its hashed name: page.js -> page.HASH.js. Sets `hashed` to the name.
function(copy_hashed path)
  get_filename_component(name "${path}" NAME)
  string(REGEX MATCH "^([^.]+)\\.(.+)$" parts "${name}")
  file(SHA256 "${path}" hash)
  string(SUBSTRING "${hash}" 0 16 short)
  set(hashed "${CMAKE_MATCH_1}.${short}.${CMAKE_MATCH_2}")
  file(COPY_FILE "${path}" "${SITE}/${hashed}")
  set(hashed "${hashed}" PARENT_SCOPE)
  set(hashes "${hashes}${hash}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/index.html" index)
string(REPLACE "|" ";" page_files "${PAGE_FILES}")
foreach(file ${page_files} lumavero.js)
  if(file STREQUAL "lumavero.js")
    copy_hashed("${PROGRAM_DIR}/${file}")
  else()
    copy_hashed("${PAGE_DIR}/${file}")
  endif()
  string(FIND "${index}" "\"${file}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html does not load ${file}")
  endif()
  string(REPLACE "\"${file}\"" "\"${hashed}\"" index "${index}")
  list(APPEND offline "${hashed}")
endforeach()
# The program's script loads its wasm by the name the page gives it (Module.locateFile).
copy_hashed("${PROGRAM_DIR}/lumavero.wasm")
list(APPEND offline "${hashed}")
string(REPLACE "</head>" "<meta name=\"lumavero-wasm\" content=\"${hashed}\">\n</head>" index
       "${index}")
file(WRITE "${SITE}/index.html" "${index}")

file(COPY_FILE "${PAGE_DIR}/manifest.webmanifest" "${SITE}/manifest.webmanifest")
list(APPEND offline "manifest.webmanifest")
file(GLOB icons "${ICON_DIR}/*.png" "${ICON_DIR}/*.svg")
foreach(icon ${icons})
  get_filename_component(name "${icon}" NAME)
  file(COPY_FILE "${icon}" "${SITE}/icons/${name}")
  file(SHA256 "${icon}" hash)
  string(APPEND hashes "${hash}")
  list(APPEND offline "icons/${name}")
endforeach()

file(SHA256 "${SITE}/index.html" hash)
file(SHA256 "${SITE}/manifest.webmanifest" manifest_hash)
string(SHA256 version "${hashes}${hash}${manifest_hash}")
string(SUBSTRING "${version}" 0 16 version)
set(files "[\n  './'")
foreach(file ${offline})
  string(APPEND files ",\n  './${file}'")
endforeach()
string(APPEND files "\n]")
file(READ "${PAGE_DIR}/sw.js" worker)
string(REPLACE "@SITE_VERSION@" "${version}" worker "${worker}")
string(REPLACE "@SITE_FILES@" "${files}" worker "${worker}")
file(WRITE "${SITE}/sw.js" "${worker}")
