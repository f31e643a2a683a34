// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/process_manager_control.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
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

constexpr char kProcessManagerName[] = "process_manager";

// The first record named "process_manager", or null.
const ProcessConfig* FindProcessManager(
    const std::vector<ProcessConfig>& configs) {
  for (const ProcessConfig& config : configs) {
    if (config.name == kProcessManagerName) return &config;
  }
  return nullptr;
}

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

// The identity from process.json, read without a log line: its faults are
// the start command's to report, at its own step.
PackageIdentity LoadIdentityQuietly(const PackageContext& context) {
  // Below FATAL no message is even created while the file is read.
  const int previous_level = logging::GetMinLogLevel();
  logging::SetMinLogLevel(logging::LOG_FATAL);
  std::vector<ProcessConfig> configs;
  bool loaded =
      LoadProcessConfigs(context, GetProcessConfigPath(context), &configs);
  PackageIdentity identity = MakePackageIdentity(context, loaded, configs);
  logging::SetMinLogLevel(previous_level);
  return identity;
}

// Whether a record in `path` (owner, mode and links in `info`) can be
// believed; when not, `*why` says why. Root believes only what no other user
// could have written, kept or swapped: a file of root's with one name (the
// pid file is only ever stored by rename, so a second name is someone keeping
// an old record to put back once its pid is recycled) that group and others
// cannot write, in a folder of root's that others cannot write unless it is
// sticky. Another user believes their own records and root's.
bool IsTrustedRecord(const base::FilePath& path,
                     const base::RegularFileInfo& info, std::string* why) {
  const uid_t caller = geteuid();
  if (info.owner_uid != caller && (caller == 0 || info.owner_uid != 0)) {
    *why = "the pid file is owned by uid " + std::to_string(info.owner_uid);
    return false;
  }
  if (caller != 0) return true;
  struct stat folder;
  if ((info.mode & (S_IWGRP | S_IWOTH)) != 0) {
    *why = "the pid file is writable by group or others";
  } else if (info.links != 1) {
    *why = "the pid file has another name";
  } else if (stat(path.DirName().value().c_str(), &folder) != 0) {
    *why = "the pid file's folder cannot be examined";
  } else if (folder.st_uid != 0) {
    *why = "the pid file's folder is owned by uid " +
           std::to_string(folder.st_uid);
  } else if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
             (folder.st_mode & S_ISVTX) == 0) {
    *why = "the pid file's folder is writable by others and not sticky";
  } else {
    return true;
  }
  return false;
}

// What names the program that a process runs: its executable, else the first
// field of its command line; empty when neither can be read.
std::string DescribeProcess(const ProcessFacts& facts) {
  if (!facts.executable_path.empty()) return facts.executable_path;
  return facts.args.empty() ? "" : facts.args[0];
}

// A running instance found by a scan, pinned before it was examined, so that
// what is signalled is the process that was identified.
struct Instance {
  base::PinnedProcess process;
  std::string name;  // its executable's base name
};

// Every live instance of `entry` (other than this process and init).
std::vector<Instance> FindInstances(const EntryIdentity& entry) {
  std::vector<Instance> found;
  base::ProcessIterator processes;
  while (const base::ProcessEntry* process = processes.NextProcessEntry()) {
    if (IsProtectedPid(process->pid)) continue;
    base::PinnedProcess pinned = base::PinnedProcess::Pin(process->pid);
    ProcessFacts facts;
    if (!pinned.IsValid() ||
        ReadProcessFacts(process->pid, &facts) != FactsStatus::kRead ||
        !IsEntryInstance(facts, entry)) {
      continue;
    }
    found.push_back(
        {std::move(pinned), base::ExecutableBaseName(facts.executable_path)});
  }
  return found;
}

// Sends `signal_number` to every running instance of `manager`; returns
// those it found.
std::vector<Instance> SignalInstances(const EntryIdentity& manager,
                                      int signal_number) {
  std::vector<Instance> found = FindInstances(manager);
  for (const Instance& instance : found) {
    LOG(ERROR) << "Another process manager instance is running: '"
               << instance.name
               << "'; terminating other pid: " << instance.process.pid();
    instance.process.Signal(signal_number);
  }
  return found;
}

// Clears process manager instances that run without a live record: SIGTERM
// in three passes 5 s apart, then SIGKILL. False when an instance still runs
// 5 s after its SIGKILL (one that has gone by then is cleared).
bool ClearStaleInstances(const EntryIdentity& manager) {
  for (int pass = 0; pass < kStaleInstancePasses; ++pass) {
    bool last = pass == kStaleInstancePasses - 1;
    std::vector<Instance> found =
        SignalInstances(manager, last ? SIGKILL : SIGTERM);
    if (found.empty()) return true;
    if (!last) {
      base::Sleep(kStaleInstancePause);
      continue;
    }
    const base::TimeTicks deadline =
        base::TimeTicks::Now() + kStaleInstancePause;
    for (const Instance& instance : found) {
      if (!instance.process.WaitForExit(deadline - base::TimeTicks::Now())) {
        LOG(ERROR) << "Unable to kill other process manager instances; "
                      "exiting";
        return false;
      }
    }
  }
  return true;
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

ProcessManagerRecord ReadProcessManagerRecord(
    const PackageContext& context, bool log_errors,
    std::optional<PackageIdentity>* identity,
    const std::vector<pid_t>& just_killed) {
  ProcessManagerRecord record;
  base::FilePath path = GetPidFilePath(context);
  std::string content;
  base::RegularFileInfo info;
  base::SmallFileStatus status = base::ReadSmallRegularFile(
      path, kPidFileMaxSize, base::LinkPolicy::kRefuse, &content, &info);
  if (status == base::SmallFileStatus::kUnreadable) {
    if (log_errors) {
      LOG(ERROR) << "Cannot read PID of process manager: path=" << path.value();
    }
    struct stat any;
    bool there = lstat(path.value().c_str(), &any) == 0;
    record.status = there ? RecordStatus::kInvalid : RecordStatus::kMissing;
    record.why = there ? "the pid file cannot be read" : "there is no pid file";
    return record;
  }
  pid_t pid = 0;
  if (status == base::SmallFileStatus::kTooLarge ||
      !ParsePidFileContent(content, &pid) || IsProtectedPid(pid)) {
    record.why = "the pid file holds no valid pid";
  } else if (IsTrustedRecord(path, info, &record.why)) {
    record.pid = pid;
  }
  if (record.pid == 0) {
    if (log_errors) {
      LOG(ERROR) << "Invalid pid: pid=" << content << ", path=" << path.value();
    }
    record.status = RecordStatus::kInvalid;
    return record;
  }

  // Pinned first, identified next: a signal through the pin reaches the
  // process that was identified, or nobody.
  base::PinnedProcess process = base::PinnedProcess::Pin(pid);
  ProcessFacts facts;
  FactsStatus facts_status =
      process.IsValid() ? ReadProcessFacts(pid, &facts) : FactsStatus::kGone;
  std::string holder;
  if (facts_status == FactsStatus::kHidden) {
    record.status = RecordStatus::kUnknown;
    record.why = "the recorded process cannot be examined by this user";
    return record;
  }
  if (facts_status == FactsStatus::kRead) {
    if (!identity->has_value()) *identity = LoadIdentityQuietly(context);
    if (!(*identity)->known) {
      record.status = RecordStatus::kUnknown;
      record.why = "process.json cannot be read: " +
                   GetProcessConfigPath(context).value();
      return record;
    }
    if (IsRecordedManager(facts, **identity, info.owner_uid) &&
        (process.Signal(0) || errno == EPERM)) {
      record.status = RecordStatus::kRunning;
      record.process = std::move(process);
      return record;
    }
    holder = DescribeProcess(facts);
  }
  record.status = RecordStatus::kGone;
  record.why = "the recorded process manager has ended";
  // A zombie whose parent is a blocking start has ended, and that start is
  // about to delete the record and reap it: no stale record. Asked before
  // the file is looked at again: once reaped, the record is already gone.
  if (!identity->has_value() && base::GetProcessState(pid) == 'Z') {
    *identity = LoadIdentityQuietly(context);
  }
  bool ended_quietly =
      (identity->has_value() &&
       IsZombieOfBlockingStart(pid, **identity, info.owner_uid)) ||
      std::find(just_killed.begin(), just_killed.end(), pid) !=
          just_killed.end();
  // A manager that removes its own pid file on the way out (or a blocking
  // start that has just reaped it) can be read just before the file goes and
  // checked just after: the file then is already gone, and that is a clean
  // stop, not a stale record.
  if (!base::PathExists(path)) return record;
  if (!ended_quietly) {
    LOG(ERROR) << "Process manager is not running: pid=" << pid;
    if (!holder.empty()) {
      LOG(ERROR) << "Recorded pid belongs to another program: pid=" << pid
                 << ", program=" << holder;
    }
  }
  DeleteProcessManagerPidFile(context);
  return record;
}

pid_t ReadProcessManagerPid(const PackageContext& context, bool log_errors,
                            std::optional<PackageIdentity>* identity) {
  ProcessManagerRecord record =
      ReadProcessManagerRecord(context, log_errors, identity);
  return record.status == RecordStatus::kRunning ? record.pid : 0;
}

int StartProcessManager(const PackageContext& context, bool detached) {
  const base::ParsedCommandLine& own_line = context.command_line;
  std::optional<PackageIdentity> identity;
  ProcessManagerRecord record =
      ReadProcessManagerRecord(context, /*log_errors=*/false, &identity);
  // A live record that cannot be identified is taken as running, unless the
  // reason is process.json, which the next step refuses anyway.
  if (record.status == RecordStatus::kRunning ||
      (record.status == RecordStatus::kUnknown &&
       (!identity.has_value() || identity->known))) {
    LOG(WARNING) << "Process manager is already running.";
    return 1;
  }
  base::FilePath config_path = GetProcessConfigPath(context);
  std::vector<ProcessConfig> configs;
  if (!LoadProcessConfigs(context, config_path, &configs)) {
    LOG(ERROR) << "Invalid or unreadable process json file: "
               << config_path.value();
    return 2;
  }
  if (!CheckProgramsExist(configs)) {
    LOG(ERROR) << "Could not verify executable paths for entries in json file: "
               << config_path.value();
    LogMissingProgram(configs, config_path);
    return 2;
  }
  base::CheckAcceptedSwitches(own_line, AcceptedOptionNames(),
                              ExternalFlagNames(configs));
  const ProcessConfig* manager = FindProcessManager(configs);
  if (manager == nullptr) {
    LOG(ERROR) << "Cannot find '" << kProcessManagerName
               << "' in process configs.";
    return 2;
  }
  if (HasProgramName(*manager) &&
      !ClearStaleInstances(MakeEntryIdentity(*manager))) {
    return 1;
  }

  base::ParsedCommandLine manager_line =
      BuildProcessManagerCommandLine(context, *manager, configs, detached);
  base::ProcessHandle child = LaunchChild(kProcessManagerName, manager_line,
                                          GetLoggingWrapperPath(context));
  if (!child.IsValid()) return 1;

  if (own_line.HasSwitchNamed("store-process-manager-pid")) {
    // Detached, the launched process exits as soon as the package runs on
    // its own: its pid would name a dead process, later a reused one.
    if (detached) {
      LOG(WARNING) << "--store-process-manager-pid applies to the blocking "
                      "start only; not storing the pid of the process that "
                      "detaches";
    } else {
      StoreProcessManagerPid(context, child.pid());
    }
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
  std::optional<PackageIdentity> identity;
  ProcessManagerRecord record =
      ReadProcessManagerRecord(context, /*log_errors=*/true, &identity);
  if (record.status == RecordStatus::kUnknown) {
    LOG(ERROR) << "Cannot tell whether the recorded process is the process "
                  "manager; not signalling it: pid="
               << record.pid << ", " << record.why;
    return 1;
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
  for (;;) {
    // Still recorded, and alive: as the process manager, or as a process
    // that cannot be identified any more (process.json changed meanwhile).
    ProcessManagerRecord now =
        ReadProcessManagerRecord(context, /*log_errors=*/false, &identity);
    if (now.pid != pid || (now.status != RecordStatus::kRunning &&
                           now.status != RecordStatus::kUnknown)) {
      break;
    }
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
  LOG(INFO) << "Successfully stopped process_manager at pid " << pid << " in "
            << (base::TimeTicks::Now() - start).InMilliseconds() << " ms";
  return 0;
}

int KillPackageProcesses(const PackageContext& context) {
  base::FilePath config_path = GetProcessConfigPath(context);
  std::vector<ProcessConfig> configs;
  bool loaded = LoadProcessConfigs(context, config_path, &configs);
  if (!loaded) {
    LOG(WARNING) << "Invalid or unreadable process json file: "
                 << config_path.value() << "; cannot manually kill services";
    configs.clear();
  }
  std::optional<PackageIdentity> identity =
      MakePackageIdentity(context, loaded, configs);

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
  std::vector<pid_t> killed;
  for (size_t i : order) {
    if (!HasProgramName(configs[i])) continue;
    for (const Instance& instance : FindInstances(identity->entries[i])) {
      LOG(WARNING) << "Killing process '" << instance.process.pid()
                   << "' with name: " << instance.name;
      instance.process.Signal(SIGKILL);
      killed.push_back(instance.process.pid());
    }
  }

  ProcessManagerRecord record = ReadProcessManagerRecord(
      context, /*log_errors=*/false, &identity, killed);
  if (record.status == RecordStatus::kUnknown) {
    LOG(ERROR) << "Cannot tell whether the recorded process is the process "
                  "manager; not killing it and keeping its pid file: pid="
               << record.pid << ", " << record.why;
    return 0;
  }
  DeleteProcessManagerPidFile(context);
  if (record.status == RecordStatus::kRunning) {
    record.process.Signal(SIGKILL);
  }
  return 0;
}

int CheckProcessManager(const PackageContext& context) {
  std::optional<PackageIdentity> identity;
  ProcessManagerRecord record =
      ReadProcessManagerRecord(context, /*log_errors=*/false, &identity);
  switch (record.status) {
    case RecordStatus::kRunning:
      LOG(INFO) << "Process manager is running: pid=" << record.pid;
      return 0;
    case RecordStatus::kGone:
      return 1;  // the reader has said why, if it had anything to say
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
