// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The rows of vorn_cli's usage tables: data only, so that the build-time
// generator of the manual page and the completion (vorn_cli_docs) links
// nothing else and can be compiled for the build machine of a cross build.

#include "vorn_package/usage_tables.h"

namespace vorn {

// Each name must equal the positional arguments joined by single blanks as Dispatch compares them,
// e.g. "start vorn async". Descriptions are wrapped at blanks, and the manual page starts a new
// roff line where a period is followed by a blank and a capital, so "e.g. garbage" stays one
// sentence.
const UsageEntry kCommandUsage[] = {
    {"start vorn", nullptr,
     "Starts vorn receiver package. It blocks until child processes exit. If "
     "vorn receiver package is already running, it exits with error. Note "
     "that killing the process blocked with this command doesn't stop vorn "
     "receiver package."},
    {"start vorn async", nullptr,
     "Starts vorn receiver package. If vorn receiver package is already "
     "running, it exits with error. If not, it exits after printing current "
     "status."},
    {"stop vorn", nullptr,
     "Stops vorn receiver package if running. If not running, it exits with "
     "error."},
    {"kill vorn", nullptr,
     "Forcibly stops vorn receiver package. Reads the current process.json "
     "config and attempts to forcibly kill all services (including "
     "process_manager) on the current system with matching executable names "
     "via SIGKILL. This will stop the processes, but may leave behind shared "
     "or persistent data, e.g. garbage in shared memory."},
    {"status", nullptr,
     "Queries status information from running vorn package. Add 'help' after "
     "status command to list available package queries, i.e. 'status help'. "
     "If no query is specified then the default receiver status is printed"},
};
// The count is taken here, where the array's size is known; the header declares the array without
// a size, so other files cannot apply sizeof to it, and adding a row updates the count by itself.
const size_t kCommandUsageCount = sizeof(kCommandUsage) / sizeof(UsageEntry);

// Names carry no dashes and must match the strings the code looks up, such as "status-timeout",
// "help", "version" and "quiet"; AcceptedOptionNames is built from these rows. A non-null
// placeholder prints "--name=placeholder" in the usage text and makes the completion word end in
// "=".
const UsageEntry kOptionUsage[] = {
    {"process-manager-pid-path", "<path>",
     "Process manager pid path. (default=$HOME/process_manager.pid)"},
    {"store-process-manager-pid", nullptr,
     "Store process manager pid. (default=don't store)"},
    {"dont-propagate-command-line", nullptr,
     "Don't propagate command line flags to child processes. "
     "(default=propagate)"},
    {"vorn-package-env", "[var vars...]",
     "Collection of environment variables with format '<key>=<value>' "
     "delimited by whitespace that will be set for all child processes. "
     "Actual spaces are escaped with preceding backslash."},
    {"status-timeout", "<milliseconds>",
     "Specify the number of milliseconds to allow vorn_shell to come online "
     "and connect when responding to status commands. Vorn shell will be "
     "polled every 50 ms, so timeout should be multiple of poll interval. "
     "(default=0)"},
    {"quiet", nullptr, "Silently ignore non-fatal zorvane logging messages."},
    {"v", "<verbose level>", "Set verbose logging level. (default=0)"},
    {"help", nullptr, "Print this usage information and exit."},
    {"version", nullptr, "Print the current version of vorn_cli tool."},
};
const size_t kOptionUsageCount = sizeof(kOptionUsage) / sizeof(UsageEntry);

// The first row's empty name stands for bare "status": the usage text prints nothing after
// "status", and the shell completion skips it. "help" is answered by Dispatch before any query
// runs; "get_app_config" and "discovery" are the names written under _query.
const UsageEntry kStatusCommandUsage[] = {
    {"", nullptr, "Get the default receiver status for vorn package."},
    {"help", nullptr, "List available status query commands for vorn package."},
    {"get_app_config", "[app-id ...]",
     "Get the application config settings for each listed app-id."},
    {"discovery", nullptr,
     "Get discovery related information for default virtual device."},
};
const size_t kStatusCommandUsageCount =
    sizeof(kStatusCommandUsage) / sizeof(UsageEntry);

// These rows reach only the manual page and the completion through vorn_cli_docs;
// PrintUsageWithConfigs never prints them. The "json" placeholder of status-output is the one
// value ParseStatusOutput accepts.
const UsageEntry kUnlistedOptionUsage[] = {
    {"log-wrapper-path", "<path>",
     "Log wrapper that starts each child process. An empty value starts "
     "them directly. (default=/bin/logshim)"},
    {"vorn-cli-socket-file-path", "<path>",
     "File holding the path of the receiver's status socket. "
     "(default=$TMPDIR/vorn-cli-socket.path)"},
    {"vmodule", "<pattern=level,...>",
     "Per-source verbose logging levels, as comma-separated pattern=level "
     "pairs."},
    {"status-output", "json",
     "Also write each answer that a status query logs to standard output, as "
     "one line of compact JSON: the receiver's dictionary as it arrived, "
     "with \"_query\" added (\"status\", \"get_app_config\" or "
     "\"discovery\") and, for get_app_config, \"_appId\". A failed query "
     "writes nothing there. (default=log only)"},
    {"metrics-file", "<path>",
     "File that the metrics command writes: a new file in the same folder, "
     "renamed over it, so that a reader never sees half of one. "
     "(default=standard output)"},
};
const size_t kUnlistedOptionUsageCount =
    sizeof(kUnlistedOptionUsage) / sizeof(UsageEntry);

// Names follow the same rule as kCommandUsage: "check vorn" and "metrics" are matched by Dispatch,
// which runs them although the usage text leaves them out.
const UsageEntry kUnlistedCommandUsage[] = {
    {"check vorn", nullptr,
     "Tells an init script what the pid file says, as an LSB status code for "
     "its exit status: 0 the process manager runs, 1 the recorded one has "
     "ended, 3 nothing is recorded, 4 it cannot be told (see SECURITY). It "
     "only reads."},
    {"metrics", nullptr,
     "Writes the package's state (as check vorn reads it) and, when the "
     "package runs, the receiver's default status and discovery name in the "
     "Prometheus text format, for node_exporter's textfile collector. The "
     "whole pass takes at most the status timeout, or 5 s without one. Exits "
     "0 when the metrics were written, whatever the receiver said."},
};
const size_t kUnlistedCommandUsageCount =
    sizeof(kUnlistedCommandUsage) / sizeof(UsageEntry);

}  // namespace vorn
