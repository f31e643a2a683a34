// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The package commands of vorn_cli: start the process manager (blocking or
// detached), stop it through its pid file, and kill every configured program
// by executable name. Each takes the PackageContext main gathered.
//
//   vorn::StartProcessManager(context, /*detached=*/false);  // "start vorn"
//   vorn::StartProcessManager(context, /*detached=*/true);   // "... async"
//   vorn::StopProcessManager(context);                       // "stop vorn"
//   vorn::KillPackageProcesses(context);                     // "kill vorn"
//
// The pid file ("process_manager.pid" in the temporary directory, or the
// "process-manager-pid-path" switch) holds the process manager's pid in
// decimal, nothing else. Because it lies in a shared directory by default and
// vorn_cli runs as root, a recorded pid is signalled only when it is trusted:
//   - the content is a positive pid (0 and negatives would reach a whole
//     process group or every process), neither vorn_cli's own nor 1 (init);
//   - the file is a regular file, not a link, read without blocking and with
//     a size limit;
//   - run as root: the file is root's, with one name, not writable by group
//     or others, in a folder of root's that others cannot write (or that is
//     sticky); run by another user: the file is the caller's or root's;
//   - the live process is the process manager by the rule of
//     process_identity.h, and runs as the file's owner.
// Signals go through a pidfd taken before the process is identified, so
// they never reach a later holder of the pid. When process.json cannot be
// read, nothing that cannot be identified is signalled.
//
// Everything runs on the calling thread; the sleeps and the wait block it.

#ifndef VORN_VORN_PACKAGE_PROCESS_MANAGER_CONTROL_H_
#define VORN_VORN_PACKAGE_PROCESS_MANAGER_CONTROL_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/process.h"
#include "base/logging/time.h"
#include "vorn_package/package_utils.h"
#include "vorn_package/process_identity.h"

namespace vorn {

// The longest valid pid file: "-2147483648".
inline constexpr size_t kPidFileMaxSize = 11;

// Timings of the start and stop commands.
inline constexpr int kStaleInstancePasses = 4;  // 3 x SIGTERM, then SIGKILL
inline constexpr base::TimeDelta kStaleInstancePause =
    base::TimeDelta::FromSeconds(5);
inline constexpr base::TimeDelta kStopPollInterval =
    base::TimeDelta::FromMilliseconds(100);
inline constexpr base::TimeDelta kStopResendInterval =
    base::TimeDelta::FromSeconds(10);
inline constexpr base::TimeDelta kStopTimeout =
    base::TimeDelta::FromSeconds(25);
inline constexpr int kStopTimeoutExitStatus = 10;

// What the pid file says, once read and checked.
enum class RecordStatus {
  kMissing,  // no pid file
  kInvalid,  // a file that is unreadable, invalid or not trusted
  kRunning,  // it names the live process manager
  kGone,     // it named a process that has ended, or another program's;
             // the record has been deleted
  kUnknown,  // it names a live process that cannot be identified (process
             // .json unreadable, or a process the caller may not examine);
             // the record is kept
};

struct ProcessManagerRecord {
  RecordStatus status = RecordStatus::kMissing;
  pid_t pid = 0;                // the recorded pid, when it was valid
  base::PinnedProcess process;  // held when kRunning
  std::string why;              // for every status but kRunning: why not
};

// Reads the pid file and identifies the recorded process. Logs as
// ReadProcessManagerPid does. `*identity` is used to tell the process
// manager; when empty, it is loaded from process.json the first time a live
// pid must be identified (without logging that file's faults) and kept for
// later calls. A record of a pid in `just_killed` that has gone is deleted
// without the ERROR (kill has just ended that process itself).
ProcessManagerRecord ReadProcessManagerRecord(
    const PackageContext& context, bool log_errors,
    std::optional<PackageIdentity>* identity,
    const std::vector<pid_t>& just_killed = {});

// True when `content` is a valid pid file content: an optional "+" or "-",
// digits, nothing else, within the signed 32-bit range, and a pid above 0.
// Puts the pid in `*pid` then; leaves it alone otherwise.
bool ParsePidFileContent(std::string_view content, pid_t* pid);

// Writes `pid` in decimal to a new file beside GetPidFilePath(), with mode
// 0644 whatever the umask, and renames it over the pid path, so nothing that
// was there (a hard link, a symbolic link, another user's file) is ever
// written through or kept. Returns false after the ERROR "Cannot store PID of
// process manager: pid=<pid>, pid_path=<path>" when that failed.
bool StoreProcessManagerPid(const PackageContext& context, pid_t pid);

// Deletes the pid file when it is a regular file or a symbolic link. True
// also when there is nothing; false, leaving it in place, after the ERROR
// "Cannot delete pid file: path=<path>" for anything else there (a
// directory, a FIFO) or when the unlink fails.
bool DeleteProcessManagerPidFile(const PackageContext& context);

// The pid recorded in the pid file when the file is valid and trusted and the
// process is alive and the process manager; else 0. An unreadable or invalid
// file (vorn_cli's own pid and 1 are invalid too) is reported by an ERROR
// only when `log_errors` is set. A valid record of a process that has ended
// always logs the ERROR "Process manager is not running: pid=<pid>" and
// deletes the file (a zombie has ended too; when its parent is a blocking
// start, which is about to delete the record and reap it, quietly); when
// another program holds the pid, one more
// ERROR names it. A live process that cannot be identified gives 0 and
// keeps the record. `*identity` as for ReadProcessManagerRecord.
pid_t ReadProcessManagerPid(const PackageContext& context, bool log_errors,
                            std::optional<PackageIdentity>* identity);

// "start vorn" (detached false) and "start vorn async" (detached true).
// Returns 1 when a live process manager is recorded (or a live record cannot
// be identified although process.json was read), when stale instances are
// still running after SIGKILL, when the launch fails or the wait for it fails;
// 2 when process.json is unreadable or invalid, names a missing program, or has
// no `process_manager` entry; otherwise the launched process's exit code (-1
// when a signal ended it). Blocking, it deletes the pid file after the
// process manager ends.
int StartProcessManager(const PackageContext& context, bool detached);

// "stop vorn": SIGTERM to the recorded process manager, again every 10 s,
// looking every 100 ms (at once when it ends, through its pidfd) until it is
// gone. Returns 0 when it went away, 1 when none is recorded, when it cannot
// be identified or the first SIGTERM fails, 10 when it still runs 25 s after
// the first SIGTERM.
int StopProcessManager(const PackageContext& context);

// "kill vorn": SIGKILL to every running instance of every configured program
// (the process manager's first) and to the recorded pid; deletes the pid
// file, unless it names a live process that cannot be identified. Always
// returns 0.
int KillPackageProcesses(const PackageContext& context);

// "check vorn", for init scripts: what the pid file says, as an LSB status
// code: 0 the process manager runs, 1 the recorded one has ended (its record
// is deleted), 3 nothing is recorded, 4 the record cannot be trusted or its
// process cannot be identified. One log line says which.
int CheckProcessManager(const PackageContext& context);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_PROCESS_MANAGER_CONTROL_H_
