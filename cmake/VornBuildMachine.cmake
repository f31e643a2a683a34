# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Programs that the build runs (generators of documentation) must run on the
# build machine. A native build uses the target itself; a cross build
# compiles the same sources with the build machine's compiler, so that it
# needs no emulator. Such programs use the C++ library only.
#
#   vorn_build_machine_program(docs_tool
#     TARGET vorn_cli_docs
#     SOURCES src/vorn_package/vorn_cli_docs.cc src/vorn_package/usage_tables.cc
#     DEPENDS src/vorn_package/usage_tables.h
#     DEFINES NAME=value ...)
#   add_custom_command(... COMMAND ${docs_tool} ... DEPENDS ${docs_tool})
#
# Sets <var> to what a custom command runs and depends on: the target's file
# natively, the program's path in the build tree when cross-compiling.

if(CMAKE_CROSSCOMPILING)
  # The build machine's compiler, not the cross one: PATH's c++.
  find_program(VORN_BUILD_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH
               DOC "C++ compiler of the build machine, for build-time tools")
  if(NOT VORN_BUILD_CXX)
    message(FATAL_ERROR "no C++ compiler for the build machine (c++, g++): "
                        "build-time tools cannot be made; set VORN_BUILD_CXX")
  endif()
endif()

function(vorn_build_machine_program out_var)
  cmake_parse_arguments(ARG "" "TARGET" "SOURCES;DEPENDS;DEFINES" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    set(${out_var} "$<TARGET_FILE:${ARG_TARGET}>" PARENT_SCOPE)
    return()
  endif()
  set(program "${PROJECT_BINARY_DIR}/build-machine/${ARG_TARGET}")
  set(sources)
  foreach(source ${ARG_SOURCES})
    list(APPEND sources "${PROJECT_SOURCE_DIR}/${source}")
  endforeach()
  set(depends)
  foreach(header ${ARG_DEPENDS})
    list(APPEND depends "${PROJECT_SOURCE_DIR}/${header}")
  endforeach()
  set(defines)
  foreach(define ${ARG_DEFINES})
    list(APPEND defines "-D${define}")
  endforeach()
  add_custom_command(
    OUTPUT "${program}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory
            "${PROJECT_BINARY_DIR}/build-machine"
    COMMAND "${VORN_BUILD_CXX}" -std=c++17 -O1 -I "${PROJECT_SOURCE_DIR}/src"
            -I "${PROJECT_SOURCE_DIR}/tools" ${defines} -o "${program}"
            ${sources}
    DEPENDS ${sources} ${depends}
    COMMENT "Building ${ARG_TARGET} for the build machine"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_build_machine DEPENDS "${program}")
  set(${out_var} "${program}" PARENT_SCOPE)
endfunction()
