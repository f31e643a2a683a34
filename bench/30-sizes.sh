#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Sizes of what the device packages ship, vorn_cli and the plug-ins (CMake's
# list of shipped files), for every architecture of cmake/cross-architectures:
# the stripped file as the .deb holds it, its loaded bytes (the PT_LOAD
# segments' p_filesz: what the ceilings of cmake/size-ceilings limit) and
# its size after xz -9 (about what a squashfs image stores), against the
# ceiling. The packages are those in build/packages/ARCH, made first with
# scripts/package ARCH when there are none (run it again after a change).
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../scripts/lib/common.sh"

for arch in $(arch_names); do
  if [ ! -f "build/packages/$arch/shipped-files" ] &&
     ! scripts/package "$arch" >"build/bench-package-$arch.log" 2>&1; then
    echo "($arch sizes skipped: scripts/package $arch did not make the packages:" \
      "$(tail -n 1 "build/bench-package-$arch.log"))"
    continue
  fi
  echo "== $arch: shipped files in bytes, against cmake/size-ceilings"
  scripts/package-check "$arch" --sizes || true
done
