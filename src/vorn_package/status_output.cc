// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/status_output.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/json/json_writer.h"
#include "base/logging/logging.h"

namespace vorn {

bool ParseStatusOutput(const base::ParsedCommandLine& command_line,
                       bool* json) {
  *json = false;
  // An absent switch is no error, and *json was set to false above, so every return path leaves it
  // defined, the failing one too.
  if (!command_line.HasSwitchNamed(kStatusOutputSwitch)) return true;
  const std::string value = command_line.SwitchValue(kStatusOutputSwitch);
  // The comparison is exact, so "JSON" or an empty value (--status-output=) ends up here and
  // returns false.
  if (value != kStatusOutputJson) {
    LOG(ERROR) << "Unknown status output format: '"
               << logging::EscapeForLog(value) << "'; the only one is "
               << kStatusOutputJson;
    return false;
  }
  *json = true;
  return true;
}

void StatusJsonOutput::Write(std::string_view query, const std::string& app_id,
                             base::JsonValue answer) {
  // After one failed write every later answer is dropped, so a closed standard output logs one
  // error, not one per answer.
  if (failed_) return;
  answer.SetKey(kQueryKey, base::JsonValue(std::string(query)));
  // An empty app_id leaves the key out instead of writing an empty string under it.
  if (!app_id.empty()) answer.SetKey(kAppIdKey, base::JsonValue(app_id));
  std::string line;
  base::WriteJson(answer, base::OPTIONS_OMIT_BINARY_VALUES, &line);
  line += '\n';
  if (!base::WriteFileDescriptor(fd_, line.data(), line.size())) {
    PLOG(ERROR) << "Cannot write the status answer to standard output";
    failed_ = true;
  }
}

}  // namespace vorn
