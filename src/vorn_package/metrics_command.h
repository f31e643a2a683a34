// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// "vorn_cli metrics": one pass that reads the package's state and, when the
// package runs, asks the receiver for its status and its discovery
// information, then writes the Prometheus text exposition
// (metrics_exposition.h) for node_exporter's textfile collector.
//
//   vorn_cli metrics --metrics-file=/var/lib/prometheus/node-exporter/vorn.prom
//
//   int status = vorn::RunMetricsCommand(context);
//
// The whole pass keeps within one time-out: the "status-timeout" switch
// when it is given and positive, else the 5 seconds a status request may
// take. A receiver that is slow, silent or hostile costs at most that, and
// the exposition then says it is down.

#ifndef VORN_VORN_PACKAGE_METRICS_COMMAND_H_
#define VORN_VORN_PACKAGE_METRICS_COMMAND_H_

#include "vorn_package/package_utils.h"

namespace vorn {

inline constexpr char kMetricsFileSwitch[] = "metrics-file";

// Runs the pass. With "metrics-file" the exposition is written to a new
// file beside that path (mode 0644) and renamed over it, so a reader sees
// the old file or the new one, never half of one; without it, to standard
// output. Returns 0 when the exposition was written, whatever the package
// or the receiver said; 1, after an ERROR, when it could not be (the file
// is then left as it was). Creates the thread's event loop while it asks
// the receiver; the thread must not have one yet.
int RunMetricsCommand(const PackageContext& context);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_METRICS_COMMAND_H_
