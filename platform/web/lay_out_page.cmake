# Lays out the page around the built core: cmake -DPAGE_DIR= -DLICENCE_DIR= -DCHIPTUNE_DIR=
# -DRUN_DIR= -DPACK_TOOL= -DICON_FILE= -DPROJECT_DIR= -DDIST= -P lay_out_page.cmake
# The page fetches its scripts and one pack (tunnel.pack): the data set, "galaxy.mod", the core's
# WebAssembly and the music player's worklet, gzip-compressed by the native tunnel-pack.
foreach(file index.html page.js core.js sound.js pack.js tunnel-capture.mjs)
  file(COPY_FILE ${PAGE_DIR}/${file} ${DIST}/${file} ONLY_IF_DIFFERENT)
endforeach()
# What earlier layouts put beside the page and the pack now holds.
file(REMOVE_RECURSE ${DIST}/data ${DIST}/chiptune3 ${DIST}/galaxy.mod ${DIST}/files.json)

if(NOT EXISTS ${CHIPTUNE_DIR}/chiptune3.worklet.js)
  message(FATAL_ERROR "chiptune3 is missing from ${CHIPTUNE_DIR}: run npm ci in the source folder")
endif()
file(MAKE_DIRECTORY ${DIST}/licences)
file(COPY_FILE ${CHIPTUNE_DIR}/LICENSE ${DIST}/licences/chiptune3.txt ONLY_IF_DIFFERENT)
file(COPY_FILE ${LICENCE_DIR}/libopenmpt.txt ${DIST}/licences/libopenmpt.txt ONLY_IF_DIFFERENT)
# The project's own licence and the credit of the fonts the pictures' text is drawn with.
file(COPY_FILE ${PROJECT_DIR}/LICENSE ${DIST}/LICENSE ONLY_IF_DIFFERENT)
# Beside the others too, as .txt: a static host sends a file without an extension as a download.
file(COPY_FILE ${PROJECT_DIR}/LICENSE ${DIST}/licences/tunnel-demo.txt ONLY_IF_DIFFERENT)
file(COPY_FILE ${PROJECT_DIR}/licences/dejavu-fonts.txt ${DIST}/licences/dejavu-fonts.txt ONLY_IF_DIFFERENT)
# The favicon: the demo's icon, made from its title picture by a native build (tools/icon).
if(NOT EXISTS ${ICON_FILE})
  message(FATAL_ERROR "${ICON_FILE} is missing: build the native tree first (scripts/build)")
endif()
file(COPY_FILE ${ICON_FILE} ${DIST}/favicon.ico ONLY_IF_DIFFERENT)

if(NOT EXISTS ${RUN_DIR}/galaxy.mod OR NOT IS_DIRECTORY ${RUN_DIR}/data)
  message(FATAL_ERROR "${RUN_DIR} holds no data/ and galaxy.mod: build the native tree first (scripts/build)")
endif()
if(NOT EXISTS ${PACK_TOOL})
  message(FATAL_ERROR "${PACK_TOOL} is missing: build the native tree first (scripts/build)")
endif()
file(GLOB_RECURSE data_files RELATIVE ${RUN_DIR} ${RUN_DIR}/data/*)
list(SORT data_files)
set(entries "")
foreach(file ${data_files} galaxy.mod)
  list(APPEND entries "${file}=${RUN_DIR}/${file}")
endforeach()
list(APPEND entries "tunnel-core.wasm=${DIST}/tunnel-core.wasm"
  "chiptune3/chiptune3.worklet.js=${CHIPTUNE_DIR}/chiptune3.worklet.js"
  "chiptune3/libopenmpt.worklet.js=${CHIPTUNE_DIR}/libopenmpt.worklet.js")
execute_process(COMMAND ${PACK_TOOL} ${DIST}/tunnel.pack ${entries} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "tunnel-pack could not write ${DIST}/tunnel.pack")
endif()

# For node, which runs the capture tool from this folder: the scripts are ES modules.
file(WRITE ${DIST}/package.json.new "{ \"type\": \"module\", \"private\": true }\n")
file(COPY_FILE ${DIST}/package.json.new ${DIST}/package.json ONLY_IF_DIFFERENT)
file(REMOVE ${DIST}/package.json.new)

# Last, once every licence is in place: the page that lists them, linked from the end screen.
file(GLOB licence_files RELATIVE ${DIST}/licences ${DIST}/licences/*)
list(REMOVE_ITEM licence_files index.html)
list(SORT licence_files)
set(items "")
foreach(file ${licence_files})
  string(APPEND items "  <li><a href=\"${file}\">${file}</a></li>\n")
endforeach()
file(WRITE ${DIST}/licences/index.html.new "<!doctype html>
<html lang=\"en\">
<head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>Tunnel demo: licences</title></head>
<body>
<h1>Licences</h1>
<p>The demo itself, its data set and its music: <a href=\"tunnel-demo.txt\">MIT licence</a>.</p>
<p>The demo's page ships these programs' code; their licences:</p>
<ul>
${items}</ul>
<p><a href=\"../index.html\">Back to the demo</a></p>
</body>
</html>
")
file(COPY_FILE ${DIST}/licences/index.html.new ${DIST}/licences/index.html ONLY_IF_DIFFERENT)
file(REMOVE ${DIST}/licences/index.html.new)
