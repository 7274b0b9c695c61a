# tunnel_windows_resources(TARGET PROGRAM DESCRIPTION): the program's icon, version information
# and manifest, compiled by the toolchain's windres into its .exe. The icon is the native build's
# (TUNNEL_ICON_FILE, made by tools/icon).
function(tunnel_windows_resources target program description)
  if(NOT EXISTS ${TUNNEL_ICON_FILE})
    message(FATAL_ERROR "${TUNNEL_ICON_FILE} is missing: build the native tree first (scripts/build)")
  endif()
  set(PROGRAM ${program})
  set(DESCRIPTION ${description})
  set(MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/${program}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/platform/win32/program.manifest.in ${MANIFEST_FILE} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/platform/win32/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
  # windres reads the icon and the manifest itself: a new icon rebuilds the resources.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${TUNNEL_ICON_FILE};${MANIFEST_FILE}")
endfunction()
