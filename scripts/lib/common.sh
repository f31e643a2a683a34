# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# What every script under scripts/ shares; sourced, not run. It sets `top`
# (the repository) and `script` (the caller's name) and enters `top`.
#
#   die MESSAGE...        "<script>: MESSAGE" on standard error, exit 1
#   step TITLE...         a heading for the next part of the work, with the
#                         seconds since the script started
#   usage                 the caller's leading comment, without the shebang
#                         and the licence lines
#   help_wanted "$@"      true when the first argument is -h or --help
#   cannot_run REASON     this machine cannot run the step: one line, then
#                         exit 0 on a developer's machine and exit 1 when CI
#                         is set (a green CI run means every step ran)
#   on_exit COMMAND       run COMMAND (one string) when the script exits,
#                         the last registered first
#   run_logged LOG CMD... run CMD with its output in LOG; on failure show the
#                         log's end and exit 1
#   arch_names            the architectures of cmake/cross-architectures
#   arch_row ARCH         sets arch_triplet, arch_emulator,
#                         arch_neon and arch_max_page from ARCH's line;
#                         false when there is none

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$(basename "$0")"
started=$SECONDS
cd "$top" || exit 1

die() {
  echo "$script: $*" >&2
  exit 1
}

step() { printf '\n== %s: %s (%d s)\n' "$script" "$*" "$((SECONDS - started))"; }

usage() {
  awk 'NR == 1 && /^#!/ { next }
       /^# (SPDX-License-Identifier:|Copyright) / { next }
       !/^#/ { exit }
       { sub(/^# ?/, ""); print }' "$0"
}

help_wanted() { [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; }

cannot_run() {
  echo "$script: skipped: $*"
  case "${CI:-}" in
    '' | 0 | false) exit 0 ;;
    *) echo "$script: CI is set, so a step that cannot run fails the run" >&2
       exit 1 ;;
  esac
}

exit_commands=()
on_exit() {
  exit_commands=("$1" "${exit_commands[@]}")
  trap run_exit_commands EXIT
}
run_exit_commands() {
  local command
  for command in "${exit_commands[@]}"; do eval "$command" || true; done
}

run_logged() {
  local log="$1"
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "$1 failed; the whole log: $log"
  fi
}

arch_names() { awk '!/^#/ && NF { print $1 }' "$top/cmake/cross-architectures"; }

arch_row() {
  local row
  row="$(awk -v a="$1" '!/^#/ && $1 == a { print; exit }' \
           "$top/cmake/cross-architectures")"
  [ -n "$row" ] || return 1
  # shellcheck disable=SC2034  # read by the scripts that call arch_row
  read -r _ arch_triplet _ arch_emulator _ arch_neon \
    arch_max_page <<<"$row"
}
