# Lays out the page around the built core: cmake -DPAGE_DIR= -DLICENCE_DIR= -DCHIPTUNE_DIR=
# -DRUN_DIR= -DICON_FILE= -DPROJECT_DIR= -DDIST= -P lay_out_page.cmake
foreach(file index.html page.js core.js sound.js tunnel-capture.mjs)
  file(COPY_FILE ${PAGE_DIR}/${file} ${DIST}/${file} ONLY_IF_DIFFERENT)
endforeach()

if(NOT EXISTS ${CHIPTUNE_DIR}/chiptune3.js)
  message(FATAL_ERROR "chiptune3 is missing from ${CHIPTUNE_DIR}: run npm ci in the source folder")
endif()
file(MAKE_DIRECTORY ${DIST}/chiptune3 ${DIST}/licences)
foreach(file chiptune3.js chiptune3.worklet.js libopenmpt.worklet.js)
  file(COPY_FILE ${CHIPTUNE_DIR}/${file} ${DIST}/chiptune3/${file} ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE ${CHIPTUNE_DIR}/LICENSE ${DIST}/licences/chiptune3.txt ONLY_IF_DIFFERENT)
file(COPY_FILE ${LICENCE_DIR}/libopenmpt.txt ${DIST}/licences/libopenmpt.txt ONLY_IF_DIFFERENT)
# The project's own licence and the credit of the fonts the pictures' text is drawn with.
file(COPY_FILE ${PROJECT_DIR}/LICENSE ${DIST}/LICENSE ONLY_IF_DIFFERENT)
file(COPY_FILE ${PROJECT_DIR}/licences/dejavu-fonts.txt ${DIST}/licences/dejavu-fonts.txt ONLY_IF_DIFFERENT)
# The favicon: the demo's icon, made from its title picture by a native build (tools/icon).
if(NOT EXISTS ${ICON_FILE})
  message(FATAL_ERROR "${ICON_FILE} is missing: build the native tree first (scripts/build)")
endif()
file(COPY_FILE ${ICON_FILE} ${DIST}/favicon.ico ONLY_IF_DIFFERENT)

if(NOT EXISTS ${RUN_DIR}/galaxy.mod OR NOT IS_DIRECTORY ${RUN_DIR}/data)
  message(FATAL_ERROR "${RUN_DIR} holds no data/ and galaxy.mod: build the native tree first (scripts/build)")
endif()
file(GLOB_RECURSE data_files RELATIVE ${RUN_DIR} ${RUN_DIR}/data/*)
list(SORT data_files)
set(listed "")
foreach(file ${data_files} galaxy.mod)
  get_filename_component(folder ${DIST}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${RUN_DIR}/${file} ${DIST}/${file} ONLY_IF_DIFFERENT)
  string(APPEND listed "  \"${file}\",\n")
endforeach()
# The page fetches every listed file and hands it to the core under that path.
string(REGEX REPLACE ",\n$" "\n" listed "${listed}")
file(WRITE ${DIST}/files.json.new "[\n${listed}]\n")
file(COPY_FILE ${DIST}/files.json.new ${DIST}/files.json ONLY_IF_DIFFERENT)
file(REMOVE ${DIST}/files.json.new)

# For node, which runs the capture tool from this folder: the scripts are ES modules.
file(WRITE ${DIST}/package.json.new "{ \"type\": \"module\", \"private\": true }\n")
file(COPY_FILE ${DIST}/package.json.new ${DIST}/package.json ONLY_IF_DIFFERENT)
file(REMOVE ${DIST}/package.json.new)
