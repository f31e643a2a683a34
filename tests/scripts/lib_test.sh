#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# scripts/lib as a unit, one line per check; exits 1 when one fails.
set -uo pipefail
lib="$(cd "$(dirname "$0")/../../scripts/lib" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXPECTED ACTUAL
check() {
  [ "$2" = "$3" ] && echo "ok    $1" && return
  printf 'FAIL  %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  failed=1
}

# probe BODY...: a script that sources the library, then runs BODY.
probe() {
  # The licence lines, split so that licence scanners do not read them here.
  printf '%s\n' '#!/usr/bin/env bash' "# SPDX-""License-Identifier: Apache-2.0" \
    "# Copy""right 2026 The vorn authors" '# Does a thing.' '#' \
    '#   probe --flag    with a flag' 'set -euo pipefail' \
    "source '$lib/debian.sh'" "$@" >"$work/probe"
}

probe 'if help_wanted "$@"; then usage; exit 0; fi' 'echo ran'
check "usage is the header without the licence lines" \
  "$(printf 'Does a thing.\n\n  probe --flag    with a flag')" "$(bash "$work/probe" --help)"

probe 'cannot_run "no binfmt_misc"' 'echo after'
for ci in :0 false:0 true:1; do # CI's value : the exit status
  out="$(CI=${ci%:*} bash "$work/probe" 2>/dev/null)"
  check "cannot_run with CI=${ci%:*} says why and exits ${ci#*:}" \
    "probe: skipped: no binfmt_misc ${ci#*:}" "$out $?"
done

probe 'on_exit "echo first"' 'on_exit "echo second"'
check "on_exit runs the last registered first" \
  "$(printf 'second\nfirst')" "$(bash "$work/probe")"

# Each architecture's columns land in the fields of their kind.
probe 'for a in $(arch_names); do arch_row "$a"' \
  '  [[ $arch_triplet == *-linux-* && $arch_emulator == qemu-* &&' \
  '     $arch_neon =~ ^(always|-|-m.*)$ && $arch_max_page -ge 4096 &&' \
  '     $((arch_max_page & (arch_max_page - 1))) -eq 0 ]] || echo "$a misread"' \
  'done' 'arch_row none || echo "none refused"'
check "arch_row reads each column of cmake/cross-architectures" \
  "none refused" "$(bash "$work/probe")"

# make_deb NAME FIELDS...: a package with the given control fields.
make_deb() {
  mkdir -p "$work/$1/DEBIAN"
  printf '%s\n' "Package: $1" "Version: 1.0" "Architecture: all" \
    "Maintainer: t <t@example.org>" "Description: t" "${@:2}" >"$work/$1/DEBIAN/control"
  dpkg-deb -b "$work/$1" "$work/$1.deb" >/dev/null
}
make_deb fake "Depends: libc6 (>= 2.34), libfoo1 | libfoo-alt, fake-data (= 1.0)" \
  "Pre-Depends: init-system-helpers (>= 1.54~)"
make_deb fake-data "Depends: fake (= 1.0)"
printf '%s\n' 'Tests: a' 'Depends: @, make,' ' pkgconf:native' \
  'Restrictions: needs-root' '' '# the other one' 'Tests: b' \
  'Depends: fake, g++ (>= 4)' >"$work/control"
probe 'test_bed_packages "$1" "$2" "$3"'
check "the test bed holds the packages' and the tests' needs, not the packages" \
  "apt-utils g++ init-system-helpers libc6 libfoo1 make pkgconf" \
  "$(bash "$work/probe" "$work/control" "$work/fake.deb" "$work/fake-data.deb")"

exit "$failed"
