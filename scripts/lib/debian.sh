# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Debian trees for the scripts; sourced (it sources scripts/lib/common.sh). One
# recipe makes every tree (the cross sysroots, the cross build chroots, the
# test bed of the package checks, the emulated devices): mmdebstrap, then an
# optional setup step, cached under /var/cache/vorn/trees and named after a
# key of everything that made it (suite, mirror, architectures, variant,
# packages, the recipe's own text, the setup step and the files it reads).
# Fresh clones find the same key, hence the same tree.
#
#   mirror, suite, cache  VORN_MIRROR (default deb.debian.org), bookworm and
#                         /var/cache/vorn
#   apt_update [WRAPPER...]
#                         apt-get update, three tries 10 s apart; false when
#                         the third fails
#   debian_tree VAR NAME ARCHES VARIANT PACKAGES [SETUP [FILE...]]
#                         sets VAR to the cached tree NAME, made first when
#                         missing: mmdebstrap --variant=VARIANT
#                         --architectures=ARCHES --include=PACKAGES (blank-
#                         separated), then "SETUP TREE" run with the FILEs'
#                         contents in the key. The tree stays in use (a shared
#                         lock) until the script exits; without a reachable
#                         mirror it cannot be made (cannot_run)
#   need_mirror WHAT      cannot_run unless the mirror answers; WHAT (not yet
#                         cached) needs it
#   tree_copy VAR TREE    sets VAR to a throw-away copy of TREE (an overlay,
#                         removed at exit) in which no service starts
#   test_bed_packages CONTROL DEB...
#                         what a test bed for the DEBs needs from Debian:
#                         their Depends and Pre-Depends, the Depends of the
#                         tests' CONTROL file (first alternatives, without
#                         versions) and apt-utils, which autopkgtest uses
#   package_arch [ARCH]   sets native (this machine's Debian architecture) and
#                         arch (ARCH, else native); ARCH must be native or in
#                         cmake/cross-architectures (arch_row has read it)
#   package_debs DIR      the .debs of DIR (build/packages/ARCH) but the
#                         debug symbols, one a line
#   run_autopkgtest DIR TREE [OPTION...]
#                         autopkgtest of DIR's .debs with the tests of
#                         DIR/src in TREE (a copy: autopkgtest-virt-chroot
#                         changes it), in a PID namespace with its /proc;
#                         prints the summary; skipped tests are cannot_run
#   tree_run TREE CMD...  runs CMD inside TREE in a clean environment, in a
#                         PID namespace of its own with its /proc mounted:
#                         whatever CMD leaves running ends with it

# shellcheck source=scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mirror="${VORN_MIRROR:-http://deb.debian.org/debian}"
suite=bookworm
cache=/var/cache/vorn

apt_update() {
  local attempt
  for attempt in 1 2 3; do
    "$@" apt-get update -qq && return 0
    echo "$script: apt-get update failed (attempt $attempt of 3)" >&2
    [ "$attempt" -eq 3 ] || sleep 10
  done
  return 1
}

debian_tree() {
  local var="$1" name="$2" arches="$3" variant="$4" packages
  local setup="${6:-}" key dir fd
  packages="$(xargs <<<"$5")"
  shift $(($# < 6 ? $# : 6))
  key="$({ printf '%s\n' "$suite" "$mirror" "$arches" "$variant" "$packages"
           declare -f debian_tree make_tree
           [ -z "$setup" ] || declare -f "$setup"
           [ $# -eq 0 ] || cat "$@"; } | sha256sum | cut -c1-16)"
  dir="$cache/trees/$name-$key"
  mkdir -p "$cache/trees"
  exec {fd}>"$cache/trees/$name.lock"
  flock -s "$fd"
  if [ ! -d "$dir" ]; then
    flock -x "$fd"
    [ -d "$dir" ] || make_tree
    flock -s "$fd"
  fi
  printf -v "$var" %s "$dir"
}

# debian_tree's work, under its exclusive lock: the tree in a new folder,
# renamed into place once complete; the older trees of the same name go.
make_tree() {
  need_mirror "the $name tree"
  echo "$script: making the $name tree ($suite $arches, $variant) in $dir"
  local t0=$SECONDS new="$dir.new"
  rm -rf --one-file-system "$new"
  # Kept: apt's lists, so that apt in a copy resolves without a network.
  run_logged "$cache/trees/$name.log" mmdebstrap --mode=root \
    --variant="$variant" --architectures="$arches" \
    ${packages:+--include="${packages// /,}"} \
    --aptopt='Acquire::Retries "3"' --aptopt='Acquire::Languages "none"' \
    --dpkgopt=force-unsafe-io \
    --skip=cleanup/apt/lists "$suite" "$new" "$mirror"
  [ -z "$setup" ] || "$setup" "$new" >>"$cache/trees/$name.log" 2>&1 ||
    die "the setup of the $name tree failed; log: $cache/trees/$name.log"
  mv "$new" "$dir"
  find "$cache/trees" -mindepth 1 -maxdepth 1 -type d -name "$name-*" \
    ! -path "$dir" -exec rm -rf --one-file-system {} +
  echo "$script: $name tree made in $((SECONDS - t0)) s"
}

need_mirror() {
  curl -fsSI --max-time 30 "$mirror/dists/$suite/Release" >/dev/null 2>&1 ||
    cannot_run "the Debian mirror $mirror cannot be reached, and $1 is not cached yet"
}

tree_copy() {
  local work
  work="$(mktemp -d /var/tmp/vorn-tree.XXXXXX)"
  mkdir "$work/upper" "$work/work" "$work/root"
  on_exit "umount -R -l '$work/root' 2>/dev/null; rm -rf --one-file-system '$work'"
  mount -t overlay overlay \
    -o "lowerdir=$2,upperdir=$work/upper,workdir=$work/work" "$work/root"
  mount --rbind /dev "$work/root/dev"
  mount --make-rslave "$work/root/dev"
  printf '#!/bin/sh\nexit 101\n' >"$work/root/usr/sbin/policy-rc.d"
  chmod 755 "$work/root/usr/sbin/policy-rc.d"
  printf -v "$1" %s "$work/root"
}

tree_run() {
  local tree="$1"
  shift
  unshare --pid --fork --kill-child --mount-proc="$tree/proc" \
    chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root "$@"
}

test_bed_packages() {
  local control="$1" deb names=()
  shift
  for deb in "$@"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
  { for deb in "$@"; do
      dpkg-deb -f "$deb" Depends Pre-Depends | sed 's/^[^:]*://'
    done
    sed -n '/^Depends:/,/^[^ ]/ { s/^Depends://; /^[A-Z#]/d; p }' "$control"
    echo apt-utils
  } | tr ',' '\n' | sed 's/|.*//; s/[(:].*//; s/ //g' |
    grep -vxE "|@|@builddeps@|$(printf '%s|' "${names[@]}")" | sort -u | xargs
}

package_arch() {
  native="$(dpkg --print-architecture)"
  arch="${1:-$native}"
  [ "$arch" = "$native" ] || arch_row "$arch" ||
    die "$arch is neither this machine's architecture nor in cmake/cross-architectures"
}

package_debs() {
  find "$1" -maxdepth 1 -name '*.deb' ! -name '*-dbgsym_*' | sort
}

run_autopkgtest() {
  local dir="$1" tree="$2" status=0 debs=()
  shift 2
  mapfile -t debs < <(package_debs "$dir")
  rm -rf "$dir/autopkgtest"
  unshare --pid --fork --kill-child --mount-proc="$tree/proc" \
    autopkgtest -B --output-dir="$dir/autopkgtest" "$@" "${debs[@]}" \
    "$dir/src/" -- chroot "$tree" >"$dir/autopkgtest.log" 2>&1 || status=$?
  cat "$dir/autopkgtest/summary" 2>/dev/null || true
  case "$status" in
    0) ;;
    2) cannot_run "autopkgtest skipped tests; log: $dir/autopkgtest.log" ;;
    *) tail -n 40 "$dir/autopkgtest.log"; die "autopkgtest failed ($status)" ;;
  esac
}
