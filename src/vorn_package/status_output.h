// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Status answers for programs: with --status-output=json, every answer that a
// status query logs at INFO is also written to standard output as one line
// of compact JSON, the receiver's dictionary as it arrived plus the query's
// name under a key of vorn_cli's own.
//
//   bool json = false;
//   if (!vorn::ParseStatusOutput(context.command_line, &json)) return 1;
//   vorn::StatusJsonOutput output(STDOUT_FILENO);
//   output.Write("get_app_config", "A1", std::move(answer));
//   // {"_appId":"A1","_query":"get_app_config","appConfig":{...},...}
//
// The receiver's keys are lower camel case ("requestId", "appConfig") and
// never begin with an underscore; ours do. Should an answer carry one of
// them anyway, ours replaces it, so that the line always says which query
// it answers.

#ifndef VORN_VORN_PACKAGE_STATUS_OUTPUT_H_
#define VORN_VORN_PACKAGE_STATUS_OUTPUT_H_

#include <string>
#include <string_view>

#include "base/files/command_line.h"
#include "base/json/json_value.h"

namespace vorn {

inline constexpr char kStatusOutputSwitch[] = "status-output";
inline constexpr char kStatusOutputJson[] = "json";
// The keys added to each line: the query ("status", "get_app_config",
// "discovery") and, for get_app_config, the app id asked for.
inline constexpr char kQueryKey[] = "_query";
inline constexpr char kAppIdKey[] = "_appId";

// Reads the "status-output" switch of `command_line`: *json is true when it
// is "json", false when the switch is absent. Any other value (an empty one
// too) logs an ERROR and returns false.
bool ParseStatusOutput(const base::ParsedCommandLine& command_line, bool* json);

// Writes answers as JSON lines to a descriptor it does not own.
class StatusJsonOutput {
 public:
  explicit StatusJsonOutput(int fd) : fd_(fd) {}

  StatusJsonOutput(const StatusJsonOutput&) = delete;
  StatusJsonOutput& operator=(const StatusJsonOutput&) = delete;

  // Writes `answer` (a dictionary) with `query` under kQueryKey and, when
  // not empty, `app_id` under kAppIdKey, as one line, at once. After the
  // first write that fails (logged as an ERROR) nothing more is written and
  // failed() is true.
  void Write(std::string_view query, const std::string& app_id,
             base::JsonValue answer);

  bool failed() const { return failed_; }

 private:
  const int fd_;
  bool failed_ = false;  // a write has failed; nothing more is written
};

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_STATUS_OUTPUT_H_
