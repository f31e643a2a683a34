# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Writes vorn-post-processors.pc from its template for one install layout. It
# runs at install time (VornInstallIntegration.cmake), so the file names the
# prefix the files are installed to, whatever the build was configured with:
#
#   cmake -D VORN_PC_TEMPLATE=packaging/vorn-post-processors.pc.in
#         -D VORN_PC_OUTPUT=vorn-post-processors.pc -D VORN_PC_PREFIX=/usr
#         -D VORN_PC_LIBDIR=lib/x86_64-linux-gnu -D VORN_PC_INCLUDEDIR=include
#         -D VORN_PC_PLUGINDIR=lib/x86_64-linux-gnu/vorn
#         -D VORN_PC_VERSION=2.0 -P cmake/VornPkgConfigFile.cmake
#
# The folders are relative to the prefix, or absolute. The file itself lies
# in <libdir>/pkgconfig. pkg-config --define-prefix takes the prefix to be
# the folder two above the file, which holds when the libdir is one folder
# deep (lib): the paths are then written from ${prefix}, and the installed
# tree can be moved. Deeper (Debian's multiarch lib/<triplet>), that guess
# would be wrong, so the paths are written out in full before prefix, where
# --define-prefix leaves them alone.

foreach(name TEMPLATE OUTPUT PREFIX LIBDIR INCLUDEDIR PLUGINDIR VERSION)
  if(NOT DEFINED VORN_PC_${name})
    message(FATAL_ERROR "VornPkgConfigFile.cmake: VORN_PC_${name} is not set")
  endif()
endforeach()

set(relocatable TRUE)
foreach(name LIBDIR INCLUDEDIR PLUGINDIR)
  if(IS_ABSOLUTE "${VORN_PC_${name}}")
    set(relocatable FALSE)
  endif()
endforeach()
if(VORN_PC_LIBDIR MATCHES "/")
  set(relocatable FALSE)
endif()

if(relocatable)
  set(VORN_PC_PATHS "prefix=${VORN_PC_PREFIX}
libdir=\${prefix}/${VORN_PC_LIBDIR}
includedir=\${prefix}/${VORN_PC_INCLUDEDIR}
plugindir=\${prefix}/${VORN_PC_PLUGINDIR}")
else()
  foreach(name LIBDIR INCLUDEDIR PLUGINDIR)
    set(full "${VORN_PC_${name}}")
    if(NOT IS_ABSOLUTE "${full}")
      set(full "${VORN_PC_PREFIX}/${full}")
    endif()
    string(REGEX REPLACE "//+" "/" ${name} "${full}")
  endforeach()
  set(VORN_PC_PATHS "# pkg-config --define-prefix takes the prefix to be two folders above
# this file, which in a multiarch folder is not the prefix: the paths are
# written out in full, before prefix, so that it leaves them alone.
libdir=${LIBDIR}
includedir=${INCLUDEDIR}
plugindir=${PLUGINDIR}
prefix=${VORN_PC_PREFIX}")
endif()
configure_file("${VORN_PC_TEMPLATE}" "${VORN_PC_OUTPUT}" @ONLY)
