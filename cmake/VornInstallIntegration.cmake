# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# What integrators of the plug-ins get beside the device package:
#   lib/lv2/vorn.lv2/                     the LV2 bundle, in the install
#                                         component "lv2" (rules beside the
#                                         target, src/post_processors/lv2)
# and in the component "dev" (Debian package vorn-dev):
#   include/vorn/audio_post_processor2.h  the plug-in contract and its
#                                         reference, for hosts that load the
#                                         .so factories themselves
#   <libdir>/pkgconfig/vorn-post-processors.pc
#                                         its flags and the plug-ins' paths
#                                         (the multiarch folder in the package)
#   share/doc/vorn-dev/README.md          the reference for readers who do not
#                                         open headers, with a worked
#                                         configuration per plug-in
#   share/doc/vorn-dev/examples/          a host of about a hundred lines and
#                                         its Makefile (make, pkg-config)
#
# The .pc file is written at install time (cmake/VornPkgConfigFile.cmake), so
# it names the prefix the files go to:
#
#   cmake --install build/default --component dev --prefix /tmp/root
#   PKG_CONFIG_PATH=/tmp/root/lib/pkgconfig pkg-config --cflags vorn-post-processors

if(NOT TARGET vorn_governor_plugin)
  return()
endif()

install(FILES "${PROJECT_SOURCE_DIR}/src/post_processors/audio_post_processor2.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vorn"
        COMPONENT dev)

set(vorn_dev_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn-dev")
install(FILES "${PROJECT_SOURCE_DIR}/src/post_processors/README.md"
        DESTINATION "${vorn_dev_doc_dir}"
        COMPONENT dev)
install(FILES "${PROJECT_SOURCE_DIR}/examples/example_host.cc"
              "${PROJECT_SOURCE_DIR}/examples/Makefile"
        DESTINATION "${vorn_dev_doc_dir}/examples"
        COMPONENT dev)

# Each install (prefix and DESTDIR) writes its own copy in the build tree
# before installing it, so that installs into several trees at once do not
# share one file.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(vorn_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(vorn_pc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  string(MD5 vorn_pc_tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(VORN_PC_OUTPUT
      \"${PROJECT_BINARY_DIR}/packaging/pc/\${vorn_pc_tree}/vorn-post-processors.pc\")
  set(VORN_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/vorn-post-processors.pc.in\")
  set(VORN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VORN_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(VORN_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VORN_PC_PLUGINDIR \"${VORN_INSTALL_PLUGIN_DIR}\")
  set(VORN_PC_VERSION \"${VORN_PLUGIN_VERSION}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/VornPkgConfigFile.cmake\")
  file(INSTALL DESTINATION \"${vorn_pc_dir}\"
       TYPE FILE FILES \"\${VORN_PC_OUTPUT}\")
" COMPONENT dev)
