// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/process_manager_control.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "base/files/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/process.h"
#include "base/logging/logging.h"
#include "base/logging/string_number.h"
#include "base/logging/time.h"
#include "vorn_package/child_launch.h"
#include "vorn_package/usage.h"

namespace vorn {

namespace {

using logging::EscapeForLog;

constexpr char kProcessManagerName[] = "process_manager";

// False, after an ERROR naming the entry, when `config`'s program path ends
// in "/": it names no program whose instances could be looked for.
bool HasProgramName(const ProcessConfig& config) {
  if (!config.command_line.ProgramPath().BaseName().value().empty()) {
    return true;
  }
  LOG(ERROR) << "Program of process config has no executable name; not "
                "looking for its processes: name="
             << config.name
             << ", program=" << config.command_line.ProgramPath().value();
  return false;
}

// A pid that the scans and the pid file never reach: vorn_cli's own, and
// init's.
bool IsProtectedPid(pid_t pid) { return pid == getpid() || pid == 1; }

// The viewpoint of `package`; null after an ERROR that says why nothing can
// be examined.
const Viewpoint* RequireViewpoint(Package* package) {
  const Viewpoint* view = package->viewpoint();
  if (view == nullptr) {
    LOG(ERROR) << "Cannot examine the running processes; not going on: "
               << package->viewpoint_error();
  }
  return view;
}

// What names the program that a process runs: its executable, else the first
// field of its command line; empty when neither can be read.
std::string DescribeProcess(const ProcessFacts& facts) {
  if (!facts.executable_path.empty()) return facts.executable_path;
  return facts.args.empty() ? "" : facts.args[0];
}

// The base name of the program a process runs, as instances are named.
std::string InstanceName(const ProcessFacts& facts) {
  return base::FilePath(DescribeProcess(facts)).BaseName().value();
}

// Reads the process `pid` through a pin of its own; true when it could be
// read and examined.
bool ReadPinnedFacts(pid_t pid, const Viewpoint& view, ProcessFacts* facts) {
  std::string why;
  base::PinnedProcess pin = base::PinnedProcess::Pin(pid);
  return ReadProcessFacts(pin, view, facts, &why) == Looked::kRead &&
         facts->examined;
}

// True when `pid` is a zombie whose parent is a blocking start run by
// `owner`: that start is about to delete its record and reap it.
bool IsZombieOfBlockingStart(pid_t pid, const Viewpoint& view, uid_t owner) {
  base::ProcessStat stat;
  ProcessFacts parent;
  return base::GetProcessStat(pid, &stat) && stat.state == 'Z' &&
         stat.parent > 1 && ReadPinnedFacts(stat.parent, view, &parent) &&
         IsBlockingStart(parent, view, owner);
}

// Processes a scan left alone because they run as another user or could not
// be examined; each named once, the first kMaxProcessesNamed of each kind in
// a line of their own.
class ScanTally {
 public:
  // Another user's process that runs a package program.
  void AddOtherOwner(const ProcessFacts& facts) {
    if (!Add(facts.pid, &other_owners_)) return;
    LOG(WARNING) << "Process of another user runs a package program; not "
                    "signalling it: pid="
                 << facts.pid << ", uid=" << facts.real_uid
                 << ", program=" << EscapeForLog(DescribeProcess(facts));
  }
  // A process that may be the package's but could not be examined.
  void AddUnknown(pid_t pid, const std::string& why) {
    if (!Add(pid, &unknown_)) return;
    LOG(ERROR) << "Cannot tell whether process " << pid
               << " is the package's; not signalling it: " << why;
  }
  // Logs how many were not named one by one.
  void ReportTheRest() const {
    const int limit = kMaxProcessesNamed;
    if (other_owners_.size() > static_cast<size_t>(limit)) {
      LOG(WARNING) << "More processes of other users run package programs: "
                   << other_owners_.size() - limit << " not named";
    }
    if (unknown_.size() > static_cast<size_t>(limit)) {
      LOG(ERROR) << "More processes cannot be examined: "
                 << unknown_.size() - limit << " not named";
    }
  }
  bool any_other_owner() const { return !other_owners_.empty(); }
  bool any_unknown() const { return !unknown_.empty(); }

 private:
  // Adds `pid` to `*pids` once; true when it is to be named.
  static bool Add(pid_t pid, std::vector<pid_t>* pids) {
    if (std::find(pids->begin(), pids->end(), pid) != pids->end()) {
      return false;
    }
    pids->push_back(pid);
    return pids->size() <= static_cast<size_t>(kMaxProcessesNamed);
  }

  std::vector<pid_t> other_owners_;  // each once
  std::vector<pid_t> unknown_;       // each once
};

// Called for an instance while its pin is held.
using InstanceVisitor =
    std::function<void(const base::PinnedProcess&, const ProcessFacts&)>;

// Walks /proc once for the running instances of `entry`. Each process is
// pinned, examined, judged and, when it is an instance of vorn_cli's own
// user, handed to `visit`; its pin is released before the next is looked at,
// so that a scan holds one descriptor whatever runs. False, after an ERROR,
// when the running processes cannot be listed.
bool ScanInstances(const EntryIdentity& entry, const Viewpoint& view,
                   ScanTally* tally, const InstanceVisitor& visit) {
  std::vector<pid_t> pids;
  if (!base::ListProcessIds(&pids)) {
    PLOG(ERROR) << "Cannot list the running processes in /proc";
    return false;
  }
  for (pid_t pid : pids) {
    if (IsProtectedPid(pid)) continue;
    base::PinnedProcess pin = base::PinnedProcess::Pin(pid);
    ProcessFacts facts;
    std::string why;
    switch (ReadProcessFacts(pin, view, &facts, &why)) {
      case Looked::kGone:
      case Looked::kKernelThread:
        continue;
      case Looked::kUnknown:
        tally->AddUnknown(pid, why);
        continue;
      case Looked::kRead:
        break;
    }
    if (!facts.examined) {
      // Another user's process needs no look; one of ours must get one.
      if (RunsAs(facts, view.uid)) {
        tally->AddUnknown(pid, "it cannot be examined by this user");
      }
      continue;
    }
    switch (JudgeInstance(facts, entry, view)) {
      case Verdict::kInstance:
        visit(pin, facts);
        break;
      case Verdict::kOtherOwner:
        tally->AddOtherOwner(facts);
        break;
      case Verdict::kNotInstance:
        break;
    }
  }
  return true;
}

// Logs the stale record's ERRORs, unless it ended `quietly`, and deletes the
// file that was read (never one put there since). A record that is no
// longer there was removed by whoever ended the process (a manager that
// removes its own pid file on the way out, a blocking start that reaped it):
// a clean stop, not a stale record.
void ClearStaleRecord(const PackageContext& context,
                      const ProcessManagerRecord& record, bool quietly) {
  const base::FilePath path = GetPidFilePath(context);
  base::FileId there;
  struct stat info;
  if (lstat(path.value().c_str(), &info) == 0) {
    there.device = info.st_dev;
    there.inode = info.st_ino;
  }
  if (!record.file_read || !(there == record.file)) return;
  if (!quietly) {
    LOG(ERROR) << "Process manager is not running: pid=" << record.pid;
    if (!record.holder.empty()) {
      LOG(ERROR) << "Recorded pid belongs to another program: pid="
                 << record.pid << ", program=" << EscapeForLog(record.holder);
    }
  }
  if (!base::DeleteFileIfSame(path, record.file)) {
    LOG(ERROR) << "Cannot delete pid file: path=" << path.value();
  }
}

// Clears process manager instances that run without a live record: SIGTERM
// in three passes 5 s apart, then SIGKILL. False when one could not be
// examined, or one that is not exiting still runs 5 s after its SIGKILL.
bool ClearStaleInstances(const EntryIdentity& manager, const Viewpoint& view) {
  ScanTally tally;
  for (int pass = 0; pass < kStaleInstancePasses; ++pass) {
    const bool last = pass == kStaleInstancePasses - 1;
    int found = 0;
    bool listed = ScanInstances(
        manager, view, &tally,
        [&](const base::PinnedProcess& pin, const ProcessFacts& facts) {
          LOG(ERROR) << "Another process manager instance is running: '"
                     << EscapeForLog(InstanceName(facts))
                     << "'; terminating other pid: " << facts.pid;
          pin.Signal(last ? SIGKILL : SIGTERM);
          ++found;
        });
    if (pass == 0) tally.ReportTheRest();
    if (!listed || tally.any_unknown()) {
      LOG(ERROR) << "Cannot tell whether other process manager instances "
                    "run; not starting another";
      return false;
    }
    if (found == 0) return true;
    if (!last) base::Sleep(kStaleInstancePause);
  }
  // SIGKILL cannot be caught; what the kernel already marks as exiting
  // (also while a tracer holds it in its exit stop) is cleared.
  const base::TimeTicks deadline = base::TimeTicks::Now() + kStaleInstancePause;
  for (;;) {
    base::Sleep(kStopPollInterval);
    int running = 0;
    if (!ScanInstances(manager, view, &tally,
                       [&](const base::PinnedProcess&, const ProcessFacts& f) {
                         if (!f.exiting) ++running;
                       }) ||
        tally.any_unknown()) {
      LOG(ERROR) << "Cannot tell whether other process manager instances "
                    "run; not starting another";
      return false;
    }
    if (running == 0) return true;
    if (base::TimeTicks::Now() >= deadline) break;
  }
  LOG(ERROR) << "Unable to kill other process manager instances; exiting";
  return false;
}

// Why a pid file cannot be stored at `path`; empty when it can: nothing is
// there or a regular file or link that this user may replace, in a folder
// it may write.
std::string WhyPidCannotBeStored(const base::FilePath& path) {
  const std::string folder_path = path.DirName().value();
  struct stat folder;
  if (stat(folder_path.c_str(), &folder) != 0 ||
      access(folder_path.c_str(), W_OK | X_OK) != 0) {
    return std::string("its folder cannot be written: ") + strerror(errno);
  }
  struct stat there;
  if (lstat(path.value().c_str(), &there) != 0) {
    return errno == ENOENT
               ? ""
               : std::string("it cannot be examined: ") + strerror(errno);
  }
  if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    return "something other than a file is there";
  }
  const uid_t caller = geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && caller != 0 &&
      there.st_uid != caller && folder.st_uid != caller) {
    return "another user's file is there, in a sticky folder";
  }
  return "";
}

// Ends a launched manager whose pid could not be recorded: SIGTERM through
// its pin, SIGKILL when it still runs 10 s later, then reaps it.
void StopUnrecordedChild(const base::ProcessHandle& child) {
  LOG(ERROR) << "Stopping the process manager, whose pid cannot be "
                "recorded: pid="
             << child.pid();
  base::PinnedProcess pin = base::PinnedProcess::Pin(child.pid());
  if (pin.IsValid() && pin.Signal(SIGTERM) &&
      !pin.WaitForExit(kStopResendInterval)) {
    pin.Signal(SIGKILL);
  }
  int exit_code = 0;
  child.WaitForProcessExit(&exit_code);
}

base::StringVector ExternalFlagNames(
    const std::vector<ProcessConfig>& configs) {
  base::StringVector names;
  for (const ProcessConfig& config : configs) {
    for (const ExternalFlag& flag : config.external_flags) {
      names.push_back(flag.name);
    }
  }
  return names;
}

}  // namespace

Package::Package(const PackageContext& context)
    : context_(context), config_(context) {}

const PackageIdentity* Package::identity() {
  if (!config_.Load()) return nullptr;
  if (!identity_) {
    identity_ =
        MakePackageIdentity(config_.configs(), GetLoggingWrapperPath(context_));
  }
  return &*identity_;
}

const Viewpoint* Package::viewpoint() {
  if (!viewpoint_read_) {
    viewpoint_read_ = true;
    Viewpoint view;
    if (ReadViewpoint(&view, &viewpoint_error_)) viewpoint_ = std::move(view);
  }
  return viewpoint_ ? &*viewpoint_ : nullptr;
}

bool ParsePidFileContent(std::string_view content, pid_t* pid) {
  int32_t value = 0;
  if (!base::StringToInt32(content, &value) || value <= 0) return false;
  *pid = static_cast<pid_t>(value);
  return true;
}

bool StoreProcessManagerPid(const PackageContext& context, pid_t pid) {
  base::FilePath path = GetPidFilePath(context);
  std::string text = std::to_string(pid);
  int size = static_cast<int>(text.size());
  if (base::WriteFileByRename(path, text.data(), size, 0644) != size) {
    LOG(ERROR) << "Cannot store PID of process manager: pid=" << text
               << ", pid_path=" << path.value();
    return false;
  }
  return true;
}

bool DeleteProcessManagerPidFile(const PackageContext& context) {
  base::FilePath path = GetPidFilePath(context);
  if (!base::DeleteRegularFileOrLink(path)) {
    LOG(ERROR) << "Cannot delete pid file: path=" << path.value();
    return false;
  }
  return true;
}

ProcessManagerRecord ReadProcessManagerRecord(Package* package,
                                              bool log_errors) {
  ProcessManagerRecord record;
  const base::FilePath path = GetPidFilePath(package->context());
  std::string content;
  base::RegularFileInfo info;
  std::string refusal;
  const SharedFileStatus status =
      ReadSharedFile(path, kPidFileMaxSize, FileOwners::kCallerOrRoot, &content,
                     &info, &refusal);
  if (status == SharedFileStatus::kMissing ||
      status == SharedFileStatus::kUnreadable) {
    if (log_errors) {
      LOG(ERROR) << "Cannot read PID of process manager: path=" << path.value();
    }
    const bool missing = status == SharedFileStatus::kMissing;
    record.status = missing ? RecordStatus::kMissing : RecordStatus::kInvalid;
    record.why = !refusal.empty() ? refusal
                 : missing        ? "there is no pid file"
                                  : "the pid file cannot be read";
    return record;
  }
  record.file_read = true;
  record.file = info.id;
  pid_t pid = 0;
  if (status == SharedFileStatus::kTooLarge ||
      !ParsePidFileContent(content, &pid) || IsProtectedPid(pid)) {
    record.why = "the pid file holds no valid pid";
  } else if (status == SharedFileStatus::kRefused) {
    record.why = refusal;
  } else {
    record.pid = pid;
  }
  if (record.pid == 0) {
    if (log_errors) {
      LOG(ERROR) << "Invalid pid: pid=" << EscapeForLog(content)
                 << ", path=" << path.value();
    }
    record.status = RecordStatus::kInvalid;
    return record;
  }

  const Viewpoint* view = package->viewpoint();
  if (view == nullptr) {
    record.status = RecordStatus::kUnknown;
    record.why = package->viewpoint_error();
    return record;
  }
  // Pinned first, identified next: a signal through the pin reaches the
  // process that was identified, or nobody.
  base::PinnedProcess process = base::PinnedProcess::Pin(pid);
  ProcessFacts facts;
  std::string why;
  switch (ReadProcessFacts(process, *view, &facts, &why)) {
    case Looked::kGone:
      record.status = RecordStatus::kGone;
      record.why = "the recorded process manager has ended";
      record.ended_under_start =
          IsZombieOfBlockingStart(pid, *view, info.owner_uid);
      return record;
    case Looked::kKernelThread:
      record.status = RecordStatus::kGone;
      record.why = "a kernel thread holds the recorded pid";
      record.holder = "a kernel thread";
      return record;
    case Looked::kUnknown:
      record.status = RecordStatus::kUnknown;
      record.why = why;
      return record;
    case Looked::kRead:
      break;
  }
  if (!facts.examined) {
    record.status = RecordStatus::kUnknown;
    record.why = "the recorded process cannot be examined by this user";
    return record;
  }
  const PackageIdentity* identity = package->identity();
  if (identity == nullptr) {
    record.status = RecordStatus::kUnknown;
    record.why =
        "process.json cannot be read: " + package->config().path().value();
    return record;
  }
  ProcessFacts parent;
  if (IsRecordedManager(facts, nullptr, *identity, *view, info.owner_uid) ||
      (facts.parent > 1 && ReadPinnedFacts(facts.parent, *view, &parent) &&
       IsRecordedManager(facts, &parent, *identity, *view, info.owner_uid))) {
    record.status = RecordStatus::kRunning;
    record.process = std::move(process);
    return record;
  }
  record.status = RecordStatus::kGone;
  record.why = "another program holds the recorded pid";
  record.holder = DescribeProcess(facts);
  return record;
}

int StartProcessManager(const PackageContext& context, bool detached) {
  const base::ParsedCommandLine& own_line = context.command_line;
  Package package(context);
  const Viewpoint* view = RequireViewpoint(&package);
  if (view == nullptr) return 1;
  ProcessManagerRecord record =
      ReadProcessManagerRecord(&package, /*log_errors=*/false);
  // A live record that cannot be identified is taken as running, unless the
  // reason is process.json, which the next step refuses anyway.
  const bool unknown =
      record.status == RecordStatus::kUnknown && package.config().Load();
  if (unknown) {
    LOG(ERROR) << "Cannot tell whether the recorded process is the process "
                  "manager; not starting another: pid="
               << record.pid << ", " << record.why;
  }
  if (unknown || record.status == RecordStatus::kRunning) {
    LOG(WARNING) << "Process manager is already running.";
    return 1;
  }
  if (record.status == RecordStatus::kGone) {
    ClearStaleRecord(context, record, record.ended_under_start);
  }
  const PackageIdentity* identity = package.identity();
  if (identity == nullptr) {
    LOG(ERROR) << "Invalid or unreadable process json file: "
               << package.config().path().value();
    return 2;
  }
  const std::vector<ProcessConfig>& configs = package.config().configs();
  if (!CheckProgramsExist(configs)) {
    LOG(ERROR) << "Could not verify executable paths for entries in json file: "
               << package.config().path().value();
    LogMissingProgram(configs, package.config().path());
    return 2;
  }
  base::CheckAcceptedSwitches(own_line, AcceptedOptionNames(),
                              ExternalFlagNames(configs));
  if (identity->Manager() == nullptr) {
    LOG(ERROR) << "Cannot find '" << kProcessManagerName
               << "' in process configs.";
    return 2;
  }
  const ProcessConfig* manager = &configs[identity->manager];
  if (HasProgramName(*manager) &&
      !ClearStaleInstances(*identity->Manager(), *view)) {
    return 1;
  }

  // Detached, the launched process exits as soon as the package runs on its
  // own: its pid would name a dead process, later a reused one.
  const bool store = own_line.HasSwitchNamed("store-process-manager-pid");
  if (store && detached) {
    LOG(WARNING) << "--store-process-manager-pid applies to the blocking "
                    "start only; not storing the pid of the process that "
                    "detaches";
  }
  const bool record_pid = store && !detached;
  if (record_pid) {
    // A manager that runs unrecorded cannot be stopped; better not run it.
    const base::FilePath path = GetPidFilePath(context);
    const std::string why = WhyPidCannotBeStored(path);
    if (!why.empty()) {
      LOG(ERROR) << "Cannot store PID of process manager at " << path.value()
                 << ": " << why << "; not starting it";
      return 1;
    }
  }

  base::ParsedCommandLine manager_line =
      BuildProcessManagerCommandLine(context, *manager, configs, detached);
  base::ProcessHandle child = LaunchChild(kProcessManagerName, manager_line,
                                          GetLoggingWrapperPath(context));
  if (!child.IsValid()) return 1;
  if (record_pid && !StoreProcessManagerPid(context, child.pid())) {
    StopUnrecordedChild(child);
    return 1;
  }

  // Blocking, the record goes before the manager is reaped: while it is
  // there its pid stays the manager's (a zombie at the end), never another
  // process's, and a stop waiting on it sees the manager end, not a stale
  // record.
  const bool record_deleted = !detached && child.WaitForExitWithoutReaping();
  if (record_deleted) DeleteProcessManagerPidFile(context);
  int exit_code = 0;
  bool got_exit_code = false;
  if (!child.WaitForProcessExit(&exit_code, &got_exit_code) || !got_exit_code) {
    LOG(ERROR) << "Cannot wait for process manager exit. Already died?";
    return 1;
  }
  if (!detached) {
    LOG(INFO) << "Process manager has stopped: exit_code=" << exit_code;
    if (!record_deleted) DeleteProcessManagerPidFile(context);
    return exit_code;
  }
  if (exit_code == 0) {
    LOG(INFO) << "Process manager successfully started as daemon";
  } else {
    LOG(ERROR) << "Process manager failed to start as daemon: exit_code="
               << exit_code;
  }
  return exit_code;
}

int StopProcessManager(const PackageContext& context) {
  Package package(context);
  if (RequireViewpoint(&package) == nullptr) return 1;
  ProcessManagerRecord record =
      ReadProcessManagerRecord(&package, /*log_errors=*/true);
  if (record.status == RecordStatus::kUnknown) {
    LOG(ERROR) << "Cannot tell whether the recorded process is the process "
                  "manager; not signalling it: pid="
               << record.pid << ", " << record.why;
    return 1;
  }
  if (record.status == RecordStatus::kGone) {
    ClearStaleRecord(context, record, record.ended_under_start);
  }
  if (record.status != RecordStatus::kRunning) return 1;
  const pid_t pid = record.pid;
  const base::PinnedProcess& manager = record.process;
  if (!manager.Signal(SIGTERM)) {
    LOG(ERROR) << "Cannot kill process: pid=" << pid;
    return 1;
  }
  const base::TimeTicks start = base::TimeTicks::Now();
  base::TimeTicks next_sigterm = start + kStopResendInterval;
  const base::TimeTicks deadline = start + kStopTimeout;
  // Done when the pinned manager has ended: a manager that removes its pid
  // file as its shutdown begins still runs.
  while (!manager.HasEnded()) {
    base::TimeTicks time = base::TimeTicks::Now();
    if (time > deadline) {
      LOG(ERROR) << "Timeout stopping process_manager at pid '" << pid << "'. "
                 << "Please try again or manually clean package";
      return kStopTimeoutExitStatus;
    }
    if (time > next_sigterm) {
      manager.Signal(SIGTERM);
      next_sigterm = time + kStopResendInterval;
    }
    // Wakes as soon as the manager ends, where it is held by a pidfd.
    manager.WaitForExit(kStopPollInterval);
  }
  // A record the manager left behind now names a process that has ended.
  ProcessManagerRecord after =
      ReadProcessManagerRecord(&package, /*log_errors=*/false);
  if (after.status == RecordStatus::kGone && after.pid == pid &&
      !after.ended_under_start) {
    ClearStaleRecord(context, after, /*quietly=*/false);
  }
  LOG(INFO) << "Successfully stopped process_manager at pid " << pid << " in "
            << (base::TimeTicks::Now() - start).InMilliseconds() << " ms";
  return 0;
}

int KillPackageProcesses(const PackageContext& context) {
  Package package(context);
  const Viewpoint* view = RequireViewpoint(&package);
  if (view == nullptr) return 1;
  const PackageIdentity* identity = package.identity();
  if (identity == nullptr) {
    LOG(WARNING) << "Invalid or unreadable process json file: "
                 << package.config().path().value()
                 << "; cannot manually kill services";
  }
  const std::vector<ProcessConfig>& configs = package.config().configs();

  // The process manager first, so it cannot restart the services killed
  // after it.
  std::deque<size_t> order;
  for (size_t i = 0; i < configs.size(); ++i) {
    if (configs[i].name == kProcessManagerName) {
      order.push_front(i);
    } else {
      order.push_back(i);
    }
  }
  bool complete = true;
  std::vector<pid_t> killed;
  ScanTally tally;
  for (size_t i : order) {
    if (!HasProgramName(configs[i])) continue;
    const bool listed = ScanInstances(
        identity->entries[i], *view, &tally,
        [&](const base::PinnedProcess& pin, const ProcessFacts& facts) {
          LOG(WARNING) << "Killing process '" << facts.pid
                       << "' with name: " << EscapeForLog(InstanceName(facts));
          if (!pin.Signal(SIGKILL) && errno != ESRCH) {
            PLOG(ERROR) << "Cannot kill process: pid=" << facts.pid;
            complete = false;
          }
          killed.push_back(facts.pid);
        });
    if (!listed) complete = false;
  }
  tally.ReportTheRest();
  complete &= !tally.any_unknown() && !tally.any_other_owner();

  ProcessManagerRecord record =
      ReadProcessManagerRecord(&package, /*log_errors=*/false);
  switch (record.status) {
    case RecordStatus::kUnknown:
      LOG(ERROR) << "Cannot tell whether the recorded process is the process "
                    "manager; not killing it and keeping its pid file: pid="
                 << record.pid << ", " << record.why;
      return 1;
    case RecordStatus::kRunning:
      if (!record.process.Signal(SIGKILL) && errno != ESRCH) complete = false;
      ClearStaleRecord(context, record, /*quietly=*/true);
      break;
    case RecordStatus::kGone:
      ClearStaleRecord(
          context, record,
          record.ended_under_start || std::find(killed.begin(), killed.end(),
                                                record.pid) != killed.end());
      break;
    case RecordStatus::kInvalid:
    case RecordStatus::kMissing:
      if (record.file_read) {
        ClearStaleRecord(context, record, /*quietly=*/true);
      } else {
        DeleteProcessManagerPidFile(context);
      }
      break;
  }
  return complete ? 0 : 1;
}

int CheckProcessManager(const PackageContext& context) {
  Package package(context);
  ProcessManagerRecord record =
      ReadProcessManagerRecord(&package, /*log_errors=*/false);
  switch (record.status) {
    case RecordStatus::kRunning:
      LOG(INFO) << "Process manager is running: pid=" << record.pid;
      return 0;
    case RecordStatus::kGone:
      if (!record.ended_under_start) {
        LOG(ERROR) << "Process manager is not running: pid=" << record.pid
                   << ", " << record.why;
      }
      return 1;
    case RecordStatus::kMissing:
      LOG(INFO) << "Process manager is not running: no pid file at "
                << GetPidFilePath(context).value();
      return 3;
    case RecordStatus::kInvalid:
    case RecordStatus::kUnknown:
      break;
  }
  LOG(ERROR) << "Cannot tell whether the process manager is running: "
             << record.why << ": path=" << GetPidFilePath(context).value();
  return 4;
}

}  // namespace vorn
