// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging/eintr.h"
#include "base/logging/logging.h"
#include "base/logging/string_number.h"

namespace base {

namespace {

constexpr char kProcDir[] = "/proc";
// statfs's f_type of a proc file system.
constexpr long kProcSuperMagic = 0x9fa0;
// Longest link target read, in bytes.
constexpr size_t kMaxLinkTarget = 4096;

// Parses "pid (comm) S ppid pgrp session tty tpgid flags ...". The command
// name may hold blanks and parentheses, so the fields are found after its
// last ")". False when the record is cut short, a number does not parse, or
// the state is not exactly one character.
bool ParseStatRecord(std::string_view text, ProcessStat* record) {
  size_t close = text.rfind(')');
  if (close == std::string_view::npos) return false;
  std::string_view rest = text.substr(close + 1);
  std::string_view fields[7];  // state, ppid, pgrp, session, tty, tpgid, flags
  for (std::string_view& field : fields) {
    if (rest.empty() || rest.front() != ' ') return false;
    rest.remove_prefix(1);
    size_t end = rest.find(' ');
    field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  int32_t ppid = 0;
  int64_t flags = 0;
  if (fields[0].size() != 1 || !StringToInt32(fields[1], &ppid) ||
      !StringToInt64(fields[6], &flags) || flags < 0 || flags > UINT32_MAX) {
    return false;
  }
  record->state = fields[0][0];
  record->parent = ppid;
  record->flags = static_cast<uint32_t>(flags);
  return true;
}

// /proc/<pid>/<name>; /proc/self/<name> for pid 0.
FilePath ProcessFile(pid_t pid, const char* name) {
  return FilePath(kProcDir)
      .Append(pid == 0 ? std::string("self") : std::to_string(pid))
      .Append(name);
}

// The target of the link `path`; false, with errno set, when it cannot be
// read.
bool ReadLinkText(const FilePath& path, std::string* target) {
  target->clear();
  char buffer[kMaxLinkTarget];
  ssize_t length = RetryOnEintr(
      [&] { return readlink(path.value().c_str(), buffer, sizeof(buffer)); });
  if (length < 0) return false;
  if (length == 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
    errno = ENAMETOOLONG;
    return false;
  }
  target->assign(buffer, static_cast<size_t>(length));
  return true;
}

// The NUL-separated fields of a cmdline file; the NUL that ends the last
// field does not open another.
std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  while (!text.empty()) {
    size_t nul = text.find('\0');
    args.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return args;
}

// A directory entry name that is a process id: digits only.
bool ParsePidName(const char* name, pid_t* pid) {
  if (*name < '0' || *name > '9') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  int32_t value = 0;
  if (!StringToInt32(name, &value) || value <= 0) return false;
  *pid = value;
  return true;
}

}  // namespace

bool ProcessHandle::WaitForProcessExit(int* exit_code,
                                       bool* got_exit_code) const {
  if (got_exit_code != nullptr) *got_exit_code = false;
  if (pid_ == getpid()) return false;
  // A process whose stat record is gone, or whose parent is 0, has no parent
  // left to reap it: it has already ended.
  ProcessStat record;
  bool had_parent = GetProcessStat(pid_, &record) && record.parent != 0;

  int status = 0;
  pid_t result = RetryOnEintr([&] { return waitpid(pid_, &status, 0); });
  if (result != pid_) return !had_parent;
  if (WIFEXITED(status)) {
    *exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exit_code = -1;
  } else {
    return false;  // stopped or continued: not an end
  }
  if (got_exit_code != nullptr) *got_exit_code = true;
  return true;
}

bool ProcessHandle::WaitForExitWithoutReaping() const {
  siginfo_t info;
  return pid_ > 0 && pid_ != getpid() &&
         RetryOnEintr([&] {
           return waitid(P_PID, static_cast<id_t>(pid_), &info,
                         WEXITED | WNOWAIT);
         }) == 0;
}

bool GetProcessStat(pid_t pid, ProcessStat* stat) {
  std::string text;
  if (!ReadFileToString(ProcessFile(pid, "stat"), &text)) return false;
  if (!ParseStatRecord(text, stat)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

bool GetProcessExecutablePath(pid_t pid, std::string* target) {
  return ReadLinkText(ProcessFile(pid, "exe"), target);
}

bool GetProcessExecutableFileId(pid_t pid, FileId* id) {
  return GetFileId(ProcessFile(pid, "exe"), id);
}

bool GetProcessWorkingFolder(pid_t pid, std::string* target) {
  return ReadLinkText(ProcessFile(pid, "cwd"), target);
}

bool GetProcessCommandLine(pid_t pid, std::vector<std::string>* args) {
  args->clear();
  std::string text;
  if (!ReadFileToString(ProcessFile(pid, "cmdline"), &text)) return false;
  *args = SplitCommandLine(text);
  return true;
}

bool GetProcessUids(pid_t pid, uid_t* real, uid_t* effective) {
  std::string text;
  if (!ReadFileToString(ProcessFile(pid, "status"), &text)) return false;
  // "Uid:\t<real>\t<effective>\t<saved>\t<file system>\n"
  size_t line = text.find("\nUid:");
  std::string_view rest(text);
  rest.remove_prefix(line == std::string::npos ? rest.size() : line + 5);
  int64_t ids[2];
  for (int64_t& id : ids) {
    size_t start = rest.find_first_not_of(" \t");
    size_t end = rest.find_first_of(" \t\n", start);
    if (start == std::string_view::npos || end == std::string_view::npos ||
        !StringToInt64(rest.substr(start, end - start), &id) || id < 0 ||
        id > UINT32_MAX) {
      errno = EINVAL;
      return false;
    }
    rest.remove_prefix(end);
  }
  *real = static_cast<uid_t>(ids[0]);
  *effective = static_cast<uid_t>(ids[1]);
  return true;
}

bool GetProcessNamespace(pid_t pid, const char* kind, FileId* id) {
  return GetFileId(ProcessFile(pid, "ns").Append(kind), id);
}

bool ListProcessIds(std::vector<pid_t>* pids) {
  pids->clear();
  DIR* dir = opendir(kProcDir);
  if (dir == nullptr) return false;
  struct statfs info;
  if (RetryOnEintr([&] { return fstatfs(dirfd(dir), &info); }) != 0 ||
      info.f_type != kProcSuperMagic) {
    closedir(dir);
    errno = ENOTSUP;
    return false;
  }
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    pid_t pid = 0;
    if (ParsePidName(entry->d_name, &pid)) pids->push_back(pid);
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

namespace {

bool g_pidfds_enabled = true;

// pidfd_open(2) and pidfd_send_signal(2) by number: the C library may be
// older than the kernel. -1 with ENOSYS where the headers predate them.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

int SendPidfdSignal(int fd, int signal_number) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(
      syscall(SYS_pidfd_send_signal, fd, signal_number, nullptr, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// A pid that names a live process: it takes signal 0 (or exists but may not
// be signalled) and is no zombie.
bool IsLiveProcess(pid_t pid) {
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  ProcessStat stat;
  return !GetProcessStat(pid, &stat) || stat.state != 'Z';
}

}  // namespace

void PinnedProcess::SetPidfdsEnabled(bool enabled) {
  g_pidfds_enabled = enabled;
}

PinnedProcess PinnedProcess::Pin(pid_t pid) {
  PinnedProcess process;
  process.pid_ = pid;
  process.status_ = Status::kGone;
  if (pid <= 0) return process;
  if (g_pidfds_enabled) {
    int fd = OpenPidfd(pid);
    if (fd >= 0) {
      process.fd_.reset(fd);
      process.status_ = Status::kPinned;
      return process;
    }
    if (errno == ESRCH) return process;
    if (errno != ENOSYS) {
      process.status_ = Status::kFailed;
      process.error_ = errno;
      return process;
    }
  }
  // No pidfds here: the bare pid, for as long as signal 0 finds it.
  if (kill(pid, 0) != 0 && errno == ESRCH) return process;
  process.status_ = Status::kPinned;
  return process;
}

bool PinnedProcess::Signal(int signal_number) const {
  if (!IsValid()) {
    errno = ESRCH;
    return false;
  }
  if (HasPidfd()) return SendPidfdSignal(fd_.get(), signal_number) == 0;
  return kill(pid_, signal_number) == 0;
}

bool PinnedProcess::HasEnded() const {
  if (status_ == Status::kGone) return true;
  if (!IsValid()) return false;
  if (!HasPidfd()) return !IsLiveProcess(pid_);
  // The pidfd reads as ready once the process has ended, zombie or reaped.
  struct pollfd ready = {fd_.get(), POLLIN, 0};
  return RetryOnEintr([&] { return poll(&ready, 1, 0); }) > 0;
}

bool PinnedProcess::WaitForExit(TimeDelta timeout) const {
  if (!IsValid()) return status_ == Status::kGone;
  if (!HasPidfd()) {
    Sleep(timeout);
    return !IsLiveProcess(pid_);
  }
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  for (;;) {
    int64_t ms = (deadline - TimeTicks::Now()).InMilliseconds();
    if (ms < 0) ms = 0;
    struct pollfd ready = {fd_.get(), POLLIN, 0};
    int result =
        poll(&ready, 1, static_cast<int>(ms > INT32_MAX ? INT32_MAX : ms));
    if (result > 0) return true;
    if (result == 0) return false;
    if (errno != EINTR) return false;
  }
}

void Sleep(TimeDelta duration) {
  int64_t us = duration.InMicroseconds();
  if (us <= 0) return;
  // time_t may be 32 bits: a longer sleep is cut to about 68 years.
  int64_t seconds = us / 1000000;
  if (seconds > INT32_MAX) seconds = INT32_MAX;
  struct timespec request;
  request.tv_sec = static_cast<time_t>(seconds);
  request.tv_nsec = static_cast<long>((us % 1000000) * 1000);
  // After an interruption, sleep again for what is left.
  RetryOnEintr([&] {
    struct timespec remaining = {0, 0};
    int result = nanosleep(&request, &remaining);
    if (result == -1 && errno == EINTR) request = remaining;
    return result;
  });
}

}  // namespace base
