// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The tables behind vorn_cli's usage text, its manual page and its shell
// completion: one row per command, switch or status sub-command, in print
// order. Plain data with no dependencies (see usage_tables.cc).
//
//   for (size_t i = 0; i < vorn::kOptionUsageCount; ++i)
//     printf("--%s\n", vorn::kOptionUsage[i].name);

#ifndef VORN_VORN_PACKAGE_USAGE_TABLES_H_
#define VORN_VORN_PACKAGE_USAGE_TABLES_H_

#include <cstddef>

namespace vorn {

// One row of a usage table.
struct UsageEntry {
  const char* name;         // command, option name without dashes, or
                            // status sub-command (may be "")
  const char* placeholder;  // value or argument placeholder; null if none
  const char* description;  // wrapped when printed
};

// The tables, in print order.
extern const UsageEntry kCommandUsage[];
extern const size_t kCommandUsageCount;
extern const UsageEntry kOptionUsage[];
extern const size_t kOptionUsageCount;
extern const UsageEntry kStatusCommandUsage[];
extern const size_t kStatusCommandUsageCount;
// Switches vorn_cli reads although its usage text does not list them (the
// manual page and the shell completion do). Not part of
// AcceptedOptionNames(): start warns about them unless process.json names
// them as external flags.
extern const UsageEntry kUnlistedOptionUsage[];
extern const size_t kUnlistedOptionUsageCount;
// Commands vorn_cli runs although its usage text does not list them: they
// serve programs (init scripts, monitoring), not the operator at a prompt.
extern const UsageEntry kUnlistedCommandUsage[];
extern const size_t kUnlistedCommandUsageCount;

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_USAGE_TABLES_H_
