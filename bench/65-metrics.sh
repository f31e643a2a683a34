#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Metrics rows, measured side by side in this run on one live vorn_shell_sim,
# which is the package's recorded process manager, so that metrics finds the
# package running:
#   - wall time of `vorn_cli metrics` (the package's state from the pid file
#     and /proc, the receiver's status and discovery answers, the exposition
#     on standard output) against `vorn_cli status` (one answer, logged)
#     (goal: at most 1.3x);
#   - the same with --metrics-file, as node_exporter's textfile collector
#     reads it, against `vorn_cli status` too; the new file renamed over the
#     old one costs what the file system makes it cost, which the last row
#     shows: a minimal C program doing that write and rename, against one
#     that does nothing.
set -euo pipefail
build="${VORN_BENCH_BUILD:?run through scripts/bench}"
# shellcheck source=bench/timing.bash
source "$(dirname "$0")/timing.bash"
timing_available || exit 0
bench_scratch

# vorn_cli reads the process.json beside itself; the stand-in gets a name of
# its own, so nothing else on the machine passes for it.
cli="$tmp/vorn_cli"
sim="$tmp/sim_bench_$$"
cp "$build/src/vorn_package/vorn_cli" "$cli"
cp "$build/tools/vorn_shell_sim/vorn_shell_sim" "$sim"
# shellcheck disable=SC2016  # ${DIR_EXE} is for vorn_cli to expand
printf '[{"name": "process_manager", "command": ["${DIR_EXE}/%s"]}]\n' \
  "$(basename "$sim")" >"$tmp/process.json"
start_stand_in "$sim"
printf '%s' "$sim_pid" >"$tmp/process_manager.pid"
mkdir "$tmp/textfile"
metrics="$cli --quiet metrics --metrics-file=$tmp/textfile/vorn.prom"
if ! $metrics || ! grep -q '^vorn_receiver_up 1$' "$tmp/textfile/vorn.prom"; then
  echo "metrics: vorn_cli metrics did not reach the stand-in; row skipped"
  exit 0
fi

# A minimal write and rename of a file of the same size, and its peer.
size=$(stat -c %s "$tmp/textfile/vorn.prom")
cat >"$tmp/replace.c" <<C
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char **argv) {
  static char text[$size];
  if (argc < 2) return 0;
  char name[] = "$tmp/textfile/.peer-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0 || fchmod(fd, 0644) != 0 || write(fd, text, sizeof text) < 0) return 1;
  return close(fd) != 0 || rename(name, argv[1]) != 0;
}
C
cc -O2 -o "$tmp/replace" "$tmp/replace.c"

rounds=10 runs=20
mkdir "$tmp/rounds" "$tmp/rounds-file"
stats=$(timing_rounds "$tmp/rounds" "$rounds" "$runs" 5 "$cli --quiet metrics" "$cli --quiet status")
read -r m_med m_min m_max s_med s_min s_max r_med r_min r_max <<<"$stats"
stats=$(timing_rounds "$tmp/rounds-file" "$rounds" "$runs" 5 "$metrics" "$cli --quiet status")
read -r f_med f_min f_max _ _ _ q_med q_min q_max <<<"$stats"
timing_run "$tmp/replace.json" 300 30 "$tmp/replace $tmp/textfile/peer.prom" "$tmp/replace"
read -r w_med w_min w_max _ < <(timing_stats "$tmp/replace.json" 0)
read -r t_med _ _ _ < <(timing_stats "$tmp/replace.json" 1)
echo
echo "== metrics (hyperfine: $rounds rounds of $runs runs each; median and min..max of"
echo "   all runs; the ratio is the median of the rounds' ratios, with their range)"
printf '%-44s %12s %18s %9s %6s\n' "row" "median" "spread" "ratio" "goal"
printf '%-44s %9d us %8d..%-7d %9s %6s\n' "vorn_cli status (live stand-in)" "$s_med" "$s_min" "$s_max" "1.00" ""
printf '%-44s %9d us %8d..%-7d %8sx %6s  (rounds %s..%s)\n' "vorn_cli metrics (standard output)" \
  "$m_med" "$m_min" "$m_max" "$r_med" "<=1.3x" "$r_min" "$r_max"
printf '%-44s %9d us %8d..%-7d %8sx %6s  (rounds %s..%s)\n' "vorn_cli metrics --metrics-file" \
  "$f_med" "$f_min" "$f_max" "$q_med" "" "$q_min" "$q_max"
printf '%-44s %9d us %8d..%-7d %+8d us  (300 runs; a program doing nothing: %d us)\n' \
  "  the write and rename alone (C program)" "$w_med" "$w_min" "$w_max" "$((w_med - t_med))" "$t_med"
