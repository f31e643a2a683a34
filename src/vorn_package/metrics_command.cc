// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/metrics_command.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/json/json_value.h"
#include "base/logging/logging.h"
#include "base/task/single_thread_task_executor.h"
#include "vorn_package/metrics_exposition.h"
#include "vorn_package/process_manager_control.h"
#include "vorn_package/usage.h"
#include "vorn_package/vorn_status_service.h"

namespace vorn {

namespace {

// The time left until `deadline`, and no more than one request may wait.
base::TimeDelta RequestTimeout(base::TimeTicks deadline) {
  return std::min(deadline - base::TimeTicks::Now(), kStatusRequestTimeout);
}

// Asks the receiver for its status and then its discovery information,
// each only while time is left. Fills `sample` with what came back, which
// points into `status` and `device_info`.
void QueryReceiver(const PackageContext& context, base::TimeTicks deadline,
                   base::JsonValue* status, base::JsonValue* device_info,
                   MetricsSample* sample) {
  std::unique_ptr<base::SingleThreadTaskExecutor> executor =
      base::SingleThreadTaskExecutor::Create(base::MessagePumpType::IO);
  if (executor == nullptr) return;  // logged by Create
  // Declared after the loop, so its sockets and tasks go first.
  auto service = std::make_unique<VornStatusService>(RequestTimeout(deadline));
  if (ConnectToReceiver(context, deadline, service.get())) {
    service->set_request_timeout(RequestTimeout(deadline));
    if (service->FetchReceiverStatus(status)) {
      sample->receiver_up = true;
      sample->status = status;
      const base::TimeDelta left = RequestTimeout(deadline);
      if (left > base::TimeDelta()) {
        service->set_request_timeout(left);
        if (service->FetchDiscoveryDeviceInfo(device_info)) {
          sample->device_info = device_info;
        }
      }
    } else {
      LOG(ERROR) << "Failed to get receiver status";
    }
  }
}

// How long one pass may take: the status time-out.
base::TimeDelta MetricsTimeout(const base::ParsedCommandLine& command_line) {
  const base::TimeDelta timeout = ParseStatusTimeout(command_line);
  return timeout > base::TimeDelta() ? timeout : kStatusRequestTimeout;
}

}  // namespace

int RunMetricsCommand(const PackageContext& context) {
  const base::TimeTicks start = base::TimeTicks::Now();
  const base::TimeTicks deadline = start + MetricsTimeout(context.command_line);
  MetricsSample sample;
  // The same answer, and the same log line, as "vorn_cli check vorn".
  sample.package_state = CheckProcessManager(context);
  base::JsonValue status;
  base::JsonValue device_info;
  if (sample.package_state == 0) {
    sample.queried = true;
    const base::TimeTicks asked = base::TimeTicks::Now();
    QueryReceiver(context, deadline, &status, &device_info, &sample);
    sample.query_time = base::TimeTicks::Now() - asked;
  }
  const std::string text = BuildMetricsExposition(sample);

  const base::ParsedCommandLine& command_line = context.command_line;
  if (!command_line.HasSwitchNamed(kMetricsFileSwitch)) {
    if (!base::WriteFileDescriptor(STDOUT_FILENO, text.data(), text.size())) {
      PLOG(ERROR) << "Cannot write the metrics to standard output";
      return 1;
    }
    return 0;
  }
  const base::FilePath path =
      command_line.SwitchValueAsPath(kMetricsFileSwitch);
  if (path.empty()) {
    LOG(ERROR) << "--" << kMetricsFileSwitch << " needs a path";
    return 1;
  }
  // The text is small: the status fields are capped (metrics_exposition.h).
  const int size = static_cast<int>(text.size());
  if (base::WriteFileByRename(path, text.data(), size, 0644) != size) {
    PLOG(ERROR) << "Cannot write the metrics file: path="
                << logging::EscapeForLog(path.value());
    return 1;
  }
  return 0;
}

}  // namespace vorn
