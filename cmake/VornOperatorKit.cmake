# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# What an operator of the device gets beside the program, all in the install
# component "runtime" (the device package vorn):
#   share/man/man1/vorn_cli.1.gz       the manual page, made by vorn_cli_docs
#                                      from the usage tables, gzip -9n
#   share/man/man5/process.json.5.gz   the package list's format, dated and
#                                      versioned the same way
#   <completionsdir>/vorn_cli          the bash completion, made the same way;
#                                      bash-completion's own folder when
#                                      pkg-config knows it, else
#                                      share/bash-completion/completions
#   ${VORN_SYSTEMD_UNIT_DIR}/vorn.service
#                                      the systemd unit
#   ${VORN_SYSTEMD_UNIT_DIR}/vorn-metrics.service, vorn-metrics.timer
#                                      the metrics for node_exporter, every
#                                      15 s once the timer is enabled
#   <sysconfdir>/init.d/vorn           the init script for devices without
#                                      systemd
#   <sysconfdir>/default/vorn          the service's flags, read by both
#
# Build-tree outputs, used by the tests: ${VORN_MAN_PAGE} and
# ${VORN_FORMAT_MAN_PAGE} (uncompressed), ${VORN_BASH_COMPLETION}.

include(VornBuildMachine)

set(vorn_kit_out "${PROJECT_BINARY_DIR}/packaging")
set(VORN_MAN_PAGE "${vorn_kit_out}/vorn_cli.1")
set(VORN_FORMAT_MAN_PAGE "${vorn_kit_out}/process.json.5")
set(VORN_BASH_COMPLETION "${vorn_kit_out}/vorn_cli.bash")
set(vorn_kit_in "${PROJECT_SOURCE_DIR}/packaging")

set(VORN_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder of the systemd unit, below the prefix unless absolute")

vorn_build_machine_program(vorn_docs_tool
  TARGET vorn_cli_docs
  SOURCES src/vorn_package/vorn_cli_docs.cc src/vorn_package/usage_tables.cc
          src/base/logging/string_number.cc
  DEPENDS src/vorn_package/usage_tables.h src/vorn_package/process_identity.h
          src/base/logging/string_number.h)

# The page's date: SOURCE_DATE_EPOCH from the environment of the build (set
# by dpkg-buildpackage from debian/changelog), read when the page is made.
add_custom_command(
  OUTPUT "${VORN_MAN_PAGE}" "${VORN_MAN_PAGE}.gz"
  COMMAND ${vorn_docs_tool} man "${vorn_kit_in}/vorn_cli.1.in"
          "${VORN_MAN_PAGE}" "${PROJECT_VERSION}"
  COMMAND gzip -9nfk "${VORN_MAN_PAGE}"
  DEPENDS ${vorn_docs_tool} "${vorn_kit_in}/vorn_cli.1.in"
  COMMENT "Generating the vorn_cli(1) manual page")
add_custom_command(
  OUTPUT "${VORN_FORMAT_MAN_PAGE}" "${VORN_FORMAT_MAN_PAGE}.gz"
  COMMAND ${vorn_docs_tool} man "${vorn_kit_in}/process.json.5.in"
          "${VORN_FORMAT_MAN_PAGE}" "${PROJECT_VERSION}"
  COMMAND gzip -9nfk "${VORN_FORMAT_MAN_PAGE}"
  DEPENDS ${vorn_docs_tool} "${vorn_kit_in}/process.json.5.in"
  COMMENT "Generating the process.json(5) manual page")
add_custom_command(
  OUTPUT "${VORN_BASH_COMPLETION}"
  COMMAND ${vorn_docs_tool} bash "${vorn_kit_in}/vorn_cli.bash.in"
          "${VORN_BASH_COMPLETION}" "${PROJECT_VERSION}"
  DEPENDS ${vorn_docs_tool} "${vorn_kit_in}/vorn_cli.bash.in"
  COMMENT "Generating the vorn_cli bash completion")
add_custom_target(vorn_operator_docs ALL
                  DEPENDS "${VORN_MAN_PAGE}.gz" "${VORN_FORMAT_MAN_PAGE}.gz"
                          "${VORN_BASH_COMPLETION}")

# bash-completion's folder, below the prefix when it lies below bash-completion's.
set(VORN_BASH_COMPLETION_DIR "share/bash-completion/completions")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
  pkg_get_variable(vorn_bc_dir bash-completion completionsdir)
  pkg_get_variable(vorn_bc_prefix bash-completion prefix)
  if(vorn_bc_dir AND vorn_bc_prefix)
    file(RELATIVE_PATH vorn_bc_rel "${vorn_bc_prefix}" "${vorn_bc_dir}")
    if(NOT vorn_bc_rel MATCHES "^\\.\\.")
      set(VORN_BASH_COMPLETION_DIR "${vorn_bc_rel}")
    endif()
  endif()
endif()

install(FILES "${VORN_MAN_PAGE}.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT runtime)
install(FILES "${VORN_FORMAT_MAN_PAGE}.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man5" COMPONENT runtime)
install(FILES "${VORN_BASH_COMPLETION}" RENAME vorn_cli
        DESTINATION "${VORN_BASH_COMPLETION_DIR}" COMPONENT runtime)
install(FILES "${vorn_kit_in}/vorn.service" "${vorn_kit_in}/vorn-metrics.service"
              "${vorn_kit_in}/vorn-metrics.timer"
        DESTINATION "${VORN_SYSTEMD_UNIT_DIR}" COMPONENT runtime)
install(PROGRAMS "${vorn_kit_in}/vorn.init" RENAME vorn
        DESTINATION "${CMAKE_INSTALL_SYSCONFDIR}/init.d" COMPONENT runtime)
install(FILES "${vorn_kit_in}/vorn.default" RENAME vorn
        DESTINATION "${CMAKE_INSTALL_SYSCONFDIR}/default" COMPONENT runtime)
