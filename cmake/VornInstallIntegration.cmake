# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# What integrators of the plug-ins get beside the device package:
#   lib/lv2/vorn.lv2/                     the LV2 bundle, component "lv2"
#                                         (Debian package vorn-lv2, built
#                                         where the LV2 headers are; rules
#                                         beside the target,
#                                         src/post_processors/lv2)
#   include/vorn/audio_post_processor2.h  the plug-in contract, for hosts that
#                                         load the .so factories themselves,
#                                         component "dev" (vorn-dev)
#   <libdir>/pkgconfig/vorn-post-processors.pc
#                                         its flags and the plug-ins' paths
#                                         (the multiarch folder in the
#                                         package), component "dev"
#
# The .pc file locates everything relative to itself (${pcfiledir}), so it
# is right under any prefix, the package's /usr included.
#
#   cmake --install build/default --component dev --prefix /tmp/root
#   PKG_CONFIG_PATH=/tmp/root/lib/pkgconfig pkg-config --cflags vorn-post-processors

if(NOT TARGET vorn_governor_plugin)
  return()
endif()

install(FILES "${PROJECT_SOURCE_DIR}/src/post_processors/audio_post_processor2.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vorn"
        COMPONENT dev)

set(vorn_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH vorn_pc_to_prefix "/${vorn_pc_dir}" "/")
string(REGEX REPLACE "/$" "" vorn_pc_to_prefix "${vorn_pc_to_prefix}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/vorn-post-processors.pc.in"
               "${PROJECT_BINARY_DIR}/packaging/vorn-post-processors.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/vorn-post-processors.pc"
        DESTINATION "${vorn_pc_dir}"
        COMPONENT dev)
