#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Stripped sizes of what the device package ships, vorn_cli and the three
# plug-ins, on every cross target of cmake/cross-architectures side by side,
# each as a fraction of its ceiling (cmake/size-ceilings, the limit that
# scripts/cross enforces).
#
# scripts/cross ARCH --sizes builds only the shipped targets, in build/ARCH
# (configured there, with its library folder, when it is not yet); no tests
# run. A target whose cross compiler is missing loses its columns.
set -euo pipefail
cd "$(dirname "$0")/.."

arches=()
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
while read -r arch triplet _; do
  if ! command -v "$triplet-g++" >/dev/null; then
    echo "($arch sizes skipped: $triplet-g++ is missing, scripts/setup-deps --cross)"
    continue
  fi
  # Over a ceiling still prints the sizes; the row shows it.
  scripts/cross "$arch" --sizes >"$work/$arch" 2>"$work/$arch.log" || true
  if [ ! -s "$work/$arch" ]; then
    echo "($arch sizes missing: scripts/cross $arch --sizes failed)"
    tail -n 5 "$work/$arch.log"
    continue
  fi
  arches+=("$arch")
done < <(grep -vE '^#|^$' cmake/cross-architectures)
[ "${#arches[@]}" -gt 0 ] || exit 0

echo "== stripped sizes in bytes (Release), against the ceilings of cmake/size-ceilings"
{
  printf '%s' "file"
  for arch in "${arches[@]}"; do printf ' %s ceiling x_ceiling' "$arch"; done
  printf '\n'
  while read -r target _; do
    printf '%s' "$target"
    for arch in "${arches[@]}"; do
      awk -v t="$target" '$1 == t { printf " %d %d %.2fx", $2, $3, $2 / $3 }' \
        "$work/$arch"
    done
    printf '\n'
  done <"$work/${arches[0]}"
} | column -t
