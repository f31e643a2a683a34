# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Small release binaries.
#
# Every function and object in its own section so the linker can drop what
# nothing references.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)

# No link-time optimisation. Mixing -Os and -O3 objects in one LTO link left
# a 1-byte aligned string literal that the -O3 side copied with a
# load-multiple instruction: SIGBUS on armhf under qemu-arm, in five test
# programs, while the x86 suite passed. Turn it on only when every ARM suite
# (scripts/cross armhf, armhf --neon, arm64) passes with it.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)

# The optimisation of the code we ship (src/), chosen per file: code that runs
# once per process (start-up, configuration, JSON, logging, the command line)
# is compiled for size, the audio Process paths for speed. Debug builds keep
# their -O0. These are compile options, which come after CMAKE_CXX_FLAGS and
# CMAKE_CXX_FLAGS_<CONFIG> on the command line, and the per-file speed option
# after both, so a distribution build that adds its own -O2 to
# CMAKE_CXX_FLAGS (dpkg-buildflags) still gets this choice, for every build
# type, "None" included.
#
# The speed files also start every function on a 64-byte line, so a Process
# loop's speed does not depend on where the link happens to place it: with
# identical instructions, a 16-byte shift of the delay line's loop made it
# 20% slower on x86, which any unrelated change (or the hardening flags of a
# package build) could bring or take away.
#
# VORN_OWN_OPTIMIZATION=OFF leaves the optimisation to the build's own flags
# alone (Debian's DEB_BUILD_OPTIONS=noopt gives -O0 and expects no other).
option(VORN_OWN_OPTIMIZATION
       "Compile the shipped code with -Os and its audio paths with -O3" ON)
if(VORN_OWN_OPTIMIZATION)
  set(vorn_optimised "$<NOT:$<CONFIG:Debug>>")
else()
  set(vorn_optimised 0)
endif()
set(VORN_COLD_CODE_OPTIONS "$<${vorn_optimised}:-Os>")
set(VORN_HOT_CODE_OPTIONS "$<${vorn_optimised}:-O3;-falign-functions=64>")

# vorn_hot_sources(file ...): compile these files of the current folder for
# speed. For files that hold an audio Process path; keeps any per-file
# options they already have.
function(vorn_hot_sources)
  foreach(file ${ARGN})
    set_property(SOURCE ${file} APPEND PROPERTY COMPILE_OPTIONS
                 "${VORN_HOT_CODE_OPTIONS}")
  endforeach()
endfunction()
