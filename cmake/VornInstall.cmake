# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# The install layout, the one source of what the Debian packages hold
# (debian/rules runs these rules through dh_auto_install; debian/*.install
# only sorts the staged files into packages by component).
#
#   cmake --install build/default --prefix /usr      (DESTDIR is honoured)
#
# Layout, below the prefix unless a folder is absolute (<sysconfdir> is
# GNUInstallDirs' CMAKE_INSTALL_SYSCONFDIR: "etc" below the prefix, or the
# absolute /etc that debhelper passes):
#   libexec/vorn/vorn_cli          the program
#   libexec/vorn/process.json      a link to <sysconfdir>/vorn/process.json:
#                                  vorn_cli reads the process.json beside
#                                  itself (/proc/self/exe); the list in /etc
#                                  is the receiver's own (its package's
#                                  conffile, or the operator's), so it is not
#                                  installed here and the link dangles until
#                                  the receiver supplies it
#   <docdir>/examples/process.json an example of that list (process.json(5))
#   bin/vorn_cli                   a link to ../libexec/vorn/vorn_cli for the
#                                  operator's PATH; /proc/self/exe resolves
#                                  it, so process.json is still found
#   <libdir>/vorn/libvorn_governor_2.0.so, libvorn_delay_2.0.so,
#   libvorn_sound_meter_2.0.so     the plug-ins, for the media pipeline to load
#                                  by path (they are not general libraries,
#                                  hence their own folder)
#   the manual page, the completion, the unit, the init script and
#   <sysconfdir>/default/vorn      for the operator (VornOperatorKit.cmake)
# all in the install component "runtime" (Debian packages vorn and, for the
# plug-ins, vorn-post-processors); the LV2 bundle in "lv2", the plug-in
# contract with its .pc file, reference and example host in "dev"
# (VornInstallIntegration.cmake); with VORN_INSTALL_TOOLS the integrator's
# programs in "tools":
#   bin/vorn_audio_host and its manual page (help2man)
#   libexec/vorn/tools/process_manager, logshim, vorn_shell_sim
#                                  the stand-ins, to try vorn_cli without
#                                  the receiver
#   share/doc/vorn-tools/examples/process.json
#                                  a package list that runs the stand-ins

option(VORN_INSTALL_TOOLS
       "Install vorn_audio_host and the stand-ins of tools/ (component tools)"
       OFF)

# VORN_INSTALL_PROGRAM_DIR and VORN_INSTALL_PLUGIN_DIR: the top CMakeLists.txt.
set(VORN_PROCESS_JSON "${PROJECT_SOURCE_DIR}/packaging/process.json" CACHE
    FILEPATH "The example process.json installed in <docdir>/examples")

# A symbolic link made in the build tree and installed as one, from
# <dir>/<name> to `target`: relative when both lie below the prefix, absolute
# when `target` is absolute (Debian Policy 10.5: links between top-level
# folders are absolute).
function(vorn_install_link dir name target)
  if(IS_ABSOLUTE "${target}")
    set(link_target "${target}")
  else()
    file(RELATIVE_PATH link_target "/${dir}" "/${target}")
  endif()
  set(link_dir "${PROJECT_BINARY_DIR}/packaging/links/${dir}")
  file(MAKE_DIRECTORY "${link_dir}")
  file(CREATE_LINK "${link_target}" "${link_dir}/${name}" SYMBOLIC)
  install(FILES "${link_dir}/${name}" DESTINATION "${dir}" COMPONENT runtime)
endfunction()

if(TARGET vorn_cli)
  install(TARGETS vorn_cli
          RUNTIME DESTINATION "${VORN_INSTALL_PROGRAM_DIR}"
          COMPONENT runtime)
  install(FILES "${VORN_PROCESS_JSON}"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples"
          RENAME process.json
          COMPONENT runtime)
  vorn_install_link("${VORN_INSTALL_PROGRAM_DIR}" process.json
                    "${CMAKE_INSTALL_SYSCONFDIR}/vorn/process.json")
  vorn_install_link("${CMAKE_INSTALL_BINDIR}" vorn_cli
                    "${VORN_INSTALL_PROGRAM_DIR}/vorn_cli")
  include(VornOperatorKit)
endif()

# Every plug-in target that vorn_add_plugin made.
get_property(vorn_plugins GLOBAL PROPERTY VORN_PLUGINS)
install(TARGETS ${vorn_plugins}
        LIBRARY DESTINATION "${VORN_INSTALL_PLUGIN_DIR}" COMPONENT runtime)

if(VORN_INSTALL_TOOLS)
  foreach(tool process_manager logshim vorn_shell_sim)
    if(TARGET ${tool})
      install(TARGETS ${tool}
              RUNTIME DESTINATION "${VORN_INSTALL_PROGRAM_DIR}/tools"
              COMPONENT tools)
    endif()
  endforeach()
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/stand-ins.process.json"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn-tools/examples"
          RENAME process.json
          COMPONENT tools)
  if(TARGET vorn_audio_host)
    install(TARGETS vorn_audio_host
            RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
    if(VORN_AUDIO_HOST_MAN_PAGE)
      install(FILES "${VORN_AUDIO_HOST_MAN_PAGE}.gz"
              DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tools)
    endif()
  endif()
endif()

include(VornInstallIntegration)
