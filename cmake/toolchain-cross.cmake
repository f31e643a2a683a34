# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Cross toolchain for the targets listed in cmake/cross-architectures (Debian's
# <triplet>-gcc from crossbuild-essential-<arch>).
#
#   cmake -S . -B build/arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-cross.cmake -DVORN_CROSS_ARCH=arm64
#   (or: cmake --preset arm64; scripts/cross arm64 does all of it)
#
# VORN_CROSS_ARCH (cache variable or environment variable) names the target by
# its Debian architecture. Libraries come from a library folder (default
# build/<arch>-sysroot, override with -DVORN_CROSS_SYSROOT=... or the
# environment variable of the same name): scripts/cross makes that a link to
# a cached tree of Debian's packages of that architecture (the development
# packages, GoogleTest's included, and what they depend on), unpacked, not
# installed. The compiler keeps its own C library (/usr/<triplet>); the
# folder adds headers, libraries and pkg-config files.
#
# Programs built here run on the build machine through
# CMAKE_CROSSCOMPILING_EMULATOR ("qemu-<cpu> -L <folder>"); VORN_EMULATOR holds
# the same command as one blank-separated string for tests that start
# vorn_cli themselves.
#
# VORN_NEON (OFF by default) adds the architecture's NEON flags where NEON is
# optional (armhf's baseline promises VFPv3-D16 only); where the baseline has
# NEON (arm64) it is always ON.

if(NOT VORN_CROSS_ARCH AND DEFINED ENV{VORN_CROSS_ARCH})
  set(VORN_CROSS_ARCH "$ENV{VORN_CROSS_ARCH}")
endif()
if(NOT VORN_CROSS_ARCH)
  message(FATAL_ERROR "toolchain-cross.cmake: set VORN_CROSS_ARCH (see cmake/cross-architectures)")
endif()
set(VORN_CROSS_ARCH "${VORN_CROSS_ARCH}" CACHE STRING
    "Debian architecture of the cross build (a line of cmake/cross-architectures)")

# The architecture's line of the table.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/cross-architectures" vorn_cross_rows
     REGEX "^${VORN_CROSS_ARCH}[ \t]")
if(NOT vorn_cross_rows)
  message(FATAL_ERROR "toolchain-cross.cmake: ${VORN_CROSS_ARCH} is not listed in cmake/cross-architectures")
endif()
string(REGEX REPLACE "[ \t]+" ";" vorn_cross_row "${vorn_cross_rows}")
list(GET vorn_cross_row 1 vorn_triplet)
list(GET vorn_cross_row 2 vorn_processor)
list(GET vorn_cross_row 3 vorn_emulator)
list(GET vorn_cross_row 4 vorn_base_flags)
list(GET vorn_cross_row 5 vorn_neon_flags)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${vorn_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${vorn_triplet})

set(CMAKE_C_COMPILER ${vorn_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${vorn_triplet}-g++)

if(NOT VORN_CROSS_SYSROOT)
  if(DEFINED ENV{VORN_CROSS_SYSROOT})
    set(VORN_CROSS_SYSROOT "$ENV{VORN_CROSS_SYSROOT}")
  else()
    get_filename_component(VORN_CROSS_SYSROOT
      "${CMAKE_CURRENT_LIST_DIR}/../build/${VORN_CROSS_ARCH}-sysroot" ABSOLUTE)
  endif()
endif()
set(VORN_CROSS_SYSROOT "${VORN_CROSS_SYSROOT}" CACHE PATH
    "Library folder (Debian packages of the target, unpacked)")
if(vorn_neon_flags STREQUAL "always")
  set(VORN_NEON ON CACHE BOOL "Build for ARM cores with NEON" FORCE)
else()
  set(VORN_NEON OFF CACHE BOOL "Build for ARM cores with NEON")
endif()
# try_compile() projects read this file again; hand them the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_CROSS_ARCH
     VORN_CROSS_SYSROOT VORN_NEON)

set(vorn_cross_libdir "${VORN_CROSS_SYSROOT}/usr/lib/${vorn_triplet}")

# The folder is the compiler's sysroot: its headers (multiarch ones too) come
# after the compiler's own C and C++ headers, as system headers (no warnings
# in -Werror builds), and the linker resolves the libraries' own needs
# (libsndfile its codecs, libprotobuf zlib) inside it. The C library and the
# start files stay the compiler's.
set(CMAKE_SYSROOT "${VORN_CROSS_SYSROOT}")
set(vorn_cross_flags "")
if(NOT vorn_base_flags STREQUAL "-")
  string(REPLACE "," " " vorn_base_flags "${vorn_base_flags}")
  string(APPEND vorn_cross_flags " ${vorn_base_flags}")
endif()
if(VORN_NEON AND NOT vorn_neon_flags MATCHES "^(always|-)$")
  string(REPLACE "," " " vorn_neon_flags "${vorn_neon_flags}")
  string(APPEND vorn_cross_flags " ${vorn_neon_flags}")
endif()
set(CMAKE_C_FLAGS_INIT "${vorn_cross_flags}")
set(CMAKE_CXX_FLAGS_INIT "${vorn_cross_flags}")

# find_package/find_library look in the folder (then the compiler's own
# library folder); programs such as protoc are the build machine's.
set(CMAKE_FIND_ROOT_PATH "${VORN_CROSS_SYSROOT}" /usr/${vorn_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: only the folder's .pc files, their paths moved into the folder.
set(ENV{PKG_CONFIG_LIBDIR}
    "${vorn_cross_libdir}/pkgconfig:${VORN_CROSS_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VORN_CROSS_SYSROOT}")
unset(ENV{PKG_CONFIG_PATH})

find_program(VORN_QEMU_${vorn_processor} ${vorn_emulator})
if(VORN_QEMU_${vorn_processor})
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${VORN_QEMU_${vorn_processor}};-L;${VORN_CROSS_SYSROOT}")
  string(REPLACE ";" " " VORN_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
