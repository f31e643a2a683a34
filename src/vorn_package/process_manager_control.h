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
// the content is a positive pid (0 and negatives would reach a whole process
// group or every process), neither vorn_cli's own nor 1 (init); the file is
// believed as ReadSharedFile (package_utils.h) decides; and the live process
// is the process manager by the rule of process_identity.h. Start's clearing
// and kill find instances by the same rule. Signals go through a pin (a
// pidfd) taken before the process is identified, so they never reach a
// later holder of the pid; one process is pinned at a time. What cannot be
// examined is never signalled, and the command says so and fails.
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
#include "vorn_package/process_facts.h"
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

// How many processes of another user, or that cannot be examined, a
// command names one by one; the rest are counted in one line.
inline constexpr int kMaxProcessesNamed = 10;

// The package as one command sees it, each part read at most once:
// process.json and the identity made of it, and vorn_cli's viewpoint.
class Package {
 public:
  // `context` must outlive this object.
  explicit Package(const PackageContext& context);

  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const PackageContext& context() const { return context_; }
  PackageConfig& config() { return config_; }
  // The identity of process.json's entries; null when process.json cannot
  // be read (its faults are logged by the first call).
  const PackageIdentity* identity();
  // Where vorn_cli stands; null when /proc cannot tell it (the reason is in
  // viewpoint_error()).
  const Viewpoint* viewpoint();
  const std::string& viewpoint_error() const { return viewpoint_error_; }

 private:
  const PackageContext& context_;
  PackageConfig config_;
  std::optional<PackageIdentity> identity_;  // made on first use
  std::optional<Viewpoint> viewpoint_;       // read on first use
  bool viewpoint_read_ = false;
  std::string viewpoint_error_;
};

// What the pid file says, once read and checked. Reading it changes nothing.
enum class RecordStatus {
  kMissing,  // no pid file
  kInvalid,  // a file that is unreadable, invalid or not trusted
  kRunning,  // it names the live process manager
  kGone,     // it names a process that has ended, or another program's:
             // a stale record
  kUnknown,  // it names a live process that cannot be identified (process
             // .json unreadable, /proc unreadable, a process the caller may
             // not examine)
};

struct ProcessManagerRecord {
  RecordStatus status = RecordStatus::kMissing;
  pid_t pid = 0;                   // the recorded pid, when it was valid
  bool file_read = false;          // `file` is the file that was read
  base::FileId file;               // the pid file as read
  base::PinnedProcess process;     // held when kRunning
  std::string why;                 // for every status but kRunning: why not
  std::string holder;              // kGone: the program now running under the
                                   // pid (raw), when another holds it
  bool ended_under_start = false;  // kGone: a zombie whose blocking start is
                                   // about to delete the record and reap it
};

// Reads the pid file and identifies the recorded process. An unreadable or
// invalid file is reported by an ERROR only when `log_errors` is set; the
// other outcomes are the caller's to report. Deletes nothing.
ProcessManagerRecord ReadProcessManagerRecord(Package* package,
                                              bool log_errors);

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

// "start vorn" (detached false) and "start vorn async" (detached true).
// Returns 1 when a live process manager is recorded (or a live record cannot
// be identified although process.json was read), when the running processes
// cannot be examined, when stale instances are still running after SIGKILL,
// when a pid to be stored cannot be (the manager is then not launched, or
// stopped again), when the launch fails or the wait for it fails;
// 2 when process.json is unreadable or invalid, names a missing program, or has
// no `process_manager` entry; otherwise the launched process's exit code (-1
// when a signal ended it). Blocking, it deletes the pid file after the
// process manager ends.
int StartProcessManager(const PackageContext& context, bool detached);

// "stop vorn": SIGTERM to the recorded process manager, again every 10 s,
// looking every 100 ms (at once when it ends, through its pidfd) until the
// process it pinned has ended, whatever happens to the pid file meanwhile.
// Returns 0 when it ended, 1 when none is recorded, when it cannot be
// identified or the first SIGTERM fails, 10 when it still runs 25 s after
// the first SIGTERM.
int StopProcessManager(const PackageContext& context);

// "kill vorn": SIGKILL to every running instance of every configured program
// (the process manager's first), each as soon as it is identified, and to
// the recorded process manager; deletes the pid file, unless it names a live
// process that cannot be identified. Returns 1 when a process that may be
// the package's was left running because it could not be examined,
// identified or signalled, or runs as another user; else 0.
int KillPackageProcesses(const PackageContext& context);

// "check vorn", for init scripts: what the pid file says, as an LSB status
// code: 0 the process manager runs, 1 the recorded one has ended, 3 nothing
// is recorded, 4 the record cannot be trusted or its process cannot be
// identified. One log line says which; nothing is changed.
int CheckProcessManager(const PackageContext& context);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_PROCESS_MANAGER_CONTROL_H_
