# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# What the device packages ship, by CMake target: vorn_cli and the audio
# plug-ins (every target that vorn_add_plugin made, the one list of them).
#
#   cmake --build build/default --target vorn_shipped    builds them all
#   <build>/shipped-files    "target path" for each, the absolute path the
#                            install rules give the file (scripts/package
#                            copies it beside the .debs, and
#                            scripts/package-check measures those files in
#                            the .debs against cmake/size-ceilings)

get_property(vorn_plugins GLOBAL PROPERTY VORN_PLUGINS)
set(vorn_shipped_lines
    "vorn_cli ${CMAKE_INSTALL_PREFIX}/${VORN_INSTALL_PROGRAM_DIR}/$<TARGET_FILE_NAME:vorn_cli>\n")
foreach(plugin ${vorn_plugins})
  string(APPEND vorn_shipped_lines
         "${plugin} ${CMAKE_INSTALL_PREFIX}/${VORN_INSTALL_PLUGIN_DIR}/$<TARGET_FILE_NAME:${plugin}>\n")
endforeach()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/shipped-files"
     CONTENT "${vorn_shipped_lines}")
add_custom_target(vorn_shipped DEPENDS vorn_cli ${vorn_plugins})
