// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The Prometheus text exposition of one `vorn_cli metrics` pass: what the
// package's state and the receiver's answers were, as node_exporter's
// textfile collector reads them.
//
//   vorn::MetricsSample sample;
//   sample.package_state = 0;
//   sample.queried = true;
//   sample.receiver_up = true;
//   sample.query_time = base::TimeDelta::FromMilliseconds(3);
//   sample.status = &status_answer;       // {"status":{"volume":{...}}, ...}
//   std::string text = vorn::BuildMetricsExposition(sample);
//   // # HELP vorn_package_state ...
//   // # TYPE vorn_package_state gauge
//   // vorn_package_state 0
//   // ...
//   // vorn_receiver_status{field="status.volume.level"} 0.4
//
// The receiver's answers are the peer's text, so nothing of it may break
// the format: label values are escaped as the format asks ("\\", "\"",
// "\n"), other control characters become U+FFFD, over-long values are cut
// or left out, and a field whose label comes out the same as an earlier
// one's is left out, so no series appears twice. At most kMaxStatusFields
// fields are written; the rest are counted.

#ifndef VORN_VORN_PACKAGE_METRICS_EXPOSITION_H_
#define VORN_VORN_PACKAGE_METRICS_EXPOSITION_H_

#include <cstddef>
#include <string>

#include "base/json/json_value.h"
#include "base/logging/time.h"

namespace vorn {

// Most vorn_receiver_status series written by one pass.
inline constexpr size_t kMaxStatusFields = 256;
// Longest label value written, in bytes before escaping: a longer field
// path is left out (and counted), a longer device name is cut.
inline constexpr size_t kMaxLabelValueSize = 256;

// What one pass found out. The pointers are not owned and may be null.
struct MetricsSample {
  int package_state = 4;       // the LSB code of `vorn_cli check vorn`
  bool queried = false;        // the receiver was asked (package running)
  bool receiver_up = false;    // its status query was answered
  base::TimeDelta query_time;  // finding, connecting and asking; if queried
  const base::JsonValue* status = nullptr;       // the status answer
  const base::JsonValue* device_info = nullptr;  // the discovery answer
};

// The exposition of `sample`: HELP and TYPE lines, then the samples, for
// each metric that has a sample; every line ends with a line feed.
//   vorn_package_state                   always
//   vorn_receiver_up                     always
//   vorn_receiver_query_seconds          when queried
//   vorn_receiver_info{name}             when the discovery answer names
//                                        the device ("deviceInfo.name")
//   vorn_receiver_status{field}          each number and boolean (1 or 0) of
//                                        the status answer, by dotted path
//                                        ("status.volume.level", list items
//                                        by index), its "requestId" left out
//   vorn_receiver_status_fields_dropped  when there is a status answer
std::string BuildMetricsExposition(const MetricsSample& sample);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_METRICS_EXPOSITION_H_
