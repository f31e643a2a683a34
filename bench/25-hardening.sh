#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Plug-in rows, hardened against plain: the processor benchmarks of
# bench/post_processors_bench.cc built twice from the same tree, once as the
# Release build of scripts/bench and once with the compile and link flags of
# a package build (debian/rules vorn-buildflags: fortify, stack protector,
# stack-clash protection, RELRO and bind-now, PIE). The per-file -Os / -O3
# choice comes after those flags, so both builds optimise alike; the row
# shows what the hardening itself costs the Process paths.
#
# The two programs run by turns, VORN_BENCH_ROUNDS rounds (default 15) of
# three repetitions each, the first to run alternating between rounds, both
# on the same processor (taskset, where present). The load of a shared
# machine drifts by more than the difference sought, so the comparison is
# paired: each round gives one ratio per benchmark, the plain build's median
# time over the hardened build's in that round, and the row shows the median
# of those ratios (1.00x: no slowdown, below 1: slower when hardened) with
# their middle half (quartiles), beside each side's median time per sample
# over all its runs.
set -euo pipefail
cd "$(dirname "$0")/.."
plain="${VORN_BENCH_BUILD:?run through scripts/bench}"
hardened="$PWD/build/release-hardened"
rounds="${VORN_BENCH_ROUNDS:-15}"

if ! command -v dpkg-buildflags >/dev/null; then
  echo "(dpkg-buildflags is missing: hardened rows skipped)"
  exit 0
fi
eval "$(make -s -f debian/rules vorn-buildflags)"
# CMake reads no CPPFLAGS; debhelper's cmake build folds them in the same way.
# Given as cache values, so that a build folder made earlier takes today's
# flags too (the environment is read only when a cache is first made).
cmake --preset release -B "$hardened" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$hardened" --target post_processors_bench >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
# run <side> <build> <round>: one turn of three repetitions, CSV rows tagged
# with the round and the side.
run() {
  "${pin[@]}" "$2/bench/post_processors_bench" --benchmark_format=csv \
    --benchmark_min_time=0.1 --benchmark_repetitions=3 \
    --benchmark_filter='^BM_(Governor|Delay|Meter|ConstantGainKernel)' \
    2>/dev/null | sed -n "s/^\"BM_/$3,$1,\"BM_/p"
}
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then
    run plain "$plain" "$round"; run hardened "$hardened" "$round"
  else
    run hardened "$hardened" "$round"; run plain "$plain" "$round"
  fi
done >"$tmp/runs.csv"

echo "== plug-ins hardened (package build flags) against plain Release" \
  "(CPU time, $rounds rounds of 3 runs a side, alternating)"
awk -F, "$(cat bench/stats.awk)"'
  # Columns: round, side, then the benchmark CSV: name, iterations,
  # real_time, cpu_time, time_unit, bytes_per_second, items_per_second, ...
  {
    gsub(/"/, "", $3)
    if ($3 ~ /_(mean|median|stddev|cv)$/ || $11 == "true") next
    if (!($3 in seen)) { seen[$3] = 1; order[++rows] = $3 }
    t = 1e9 / $9
    all[$3, $2, ++n_all[$3, $2]] = t
    one[$3, $1, $2, ++n_one[$3, $1, $2]] = t
    if ($1 > last) last = $1
  }
  function side_median(k, round, side,   v, i, n) {
    n = n_one[k, round, side]
    for (i = 1; i <= n; ++i) v[i] = one[k, round, side, i]
    sort_values(v, n)
    return quantile(v, n, 0.5)
  }
  function overall(k, side,   v, i, n) {
    n = n_all[k, side]
    for (i = 1; i <= n; ++i) v[i] = all[k, side, i]
    sort_values(v, n)
    return quantile(v, n, 0.5)
  }
  END {
    if (rows == 0) { print "(no benchmark rows)"; exit 1 }
    printf "%-24s %10s %10s %8s %17s\n", "benchmark", "plain ns", "hardened",
      "speed", "(middle half)"
    for (i = 1; i <= rows; ++i) {
      k = order[i]
      n = 0
      delete r
      for (round = 1; round <= last; ++round)
        if (n_one[k, round, "plain"] && n_one[k, round, "hardened"])
          r[++n] = side_median(k, round, "plain") / side_median(k, round, "hardened")
      if (n == 0) continue
      sort_values(r, n)
      printf "%-24s %10.4f %10.4f %7.2fx %8.2fx-%.2fx\n", substr(k, 4),
        overall(k, "plain"), overall(k, "hardened"), quantile(r, n, 0.5),
        quantile(r, n, 0.25), quantile(r, n, 0.75)
    }
  }' "$tmp/runs.csv"
