// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Processes: handles to wait for a child, what /proc tells of one process,
// the list of running processes, a pidfd-held process to signal, and Sleep.
//
//   base::ProcessHandle child(pid);
//   int exit_code = 0;
//   if (child.WaitForProcessExit(&exit_code)) ...   // 3, or -1 if signalled
//
//   std::vector<pid_t> pids;
//   if (!base::ListProcessIds(&pids)) ...           // no /proc to look at
//
//   base::PinnedProcess process = base::PinnedProcess::Pin(pid);
//   if (process.IsValid() && IsTheOneWeMean(pid))
//     process.Signal(SIGTERM);                      // never a later holder
//   process.WaitForExit(base::TimeDelta::FromMilliseconds(100));
//
//   base::Sleep(base::TimeDelta::FromMilliseconds(100));
//
// Everything blocks on the calling thread; nothing throws.

#ifndef VORN_BASE_FILES_PROCESS_H_
#define VORN_BASE_FILES_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_fd.h"
#include "base/logging/time.h"

namespace base {

// A process id; 0 is no process. Copying or destroying a handle does nothing
// to the process: it neither kills nor reaps it.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  explicit ProcessHandle(pid_t pid) : pid_(pid) {}

  bool IsValid() const { return pid_ != 0; }
  pid_t pid() const { return pid_; }

  // Waits, without a time limit, for the process to end and reaps it. On an
  // exit, `*exit_code` is its exit status; when a signal ended it, -1. Returns
  // true then. Returns false at once for the calling process itself, and when
  // the wait fails while the process still had a parent (it is not our
  // child, say). When the wait fails for a process that had no parent left
  // (already gone) it returns true without setting `*exit_code`:
  // `*got_exit_code`, when not null, tells the two true cases apart (it is
  // set true only when `*exit_code` was set). `exit_code` must not be null.
  bool WaitForProcessExit(int* exit_code, bool* got_exit_code = nullptr) const;

  // Waits, without a time limit, until the child has ended, and leaves it
  // unreaped: until WaitForProcessExit reaps it, its pid stays a zombie's
  // and no other process can get it. False when it is not our child.
  bool WaitForExitWithoutReaping() const;

 private:
  pid_t pid_ = 0;  // 0: no process
};

// The fields of /proc/<pid>/stat that vorn reads.
struct ProcessStat {
  char state = 0;      // 'R', 'S', 'Z' (zombie), 't' (traced), ...
  pid_t parent = 0;    // parent process id
  uint32_t flags = 0;  // the kernel's per-process flags
};

// Flags the kernel sets once a process is on its way out: it has entered
// its exit (PF_POSTCOREDUMP, set before a tracer's exit stop since Linux
// 5.16; before that the bit was PF_EXITPIDONE, set later in the exit), is
// past that stop (PF_EXITING), or has taken a fatal signal (PF_SIGNALED).
// It runs no more of its own code, even while a tracer holds it.
inline constexpr uint32_t kProcessExitingFlags = 0x4 | 0x8 | 0x400;

// Reads /proc/<pid>/stat. False, with errno set, when it cannot be read or
// parsed (the process is gone, or /proc is not there).
bool GetProcessStat(pid_t pid, ProcessStat* stat);

// Puts the target of process `pid`'s /proc/<pid>/exe link in `*target`, as
// the kernel gives it (a " (deleted)" suffix kept); false, with errno set and
// `*target` empty, when the link cannot be read.
bool GetProcessExecutablePath(pid_t pid, std::string* target);

// The FileId of the file process `pid` runs (its exe link followed, which
// works also when the file was removed since); false, with errno set, when it
// cannot be examined (gone, a kernel thread, another user's process).
bool GetProcessExecutableFileId(pid_t pid, FileId* id);

// The target of /proc/<pid>/cwd, the process's working folder, as the kernel
// gives it; false, with errno set, when it cannot be read.
bool GetProcessWorkingFolder(pid_t pid, std::string* target);

// The NUL-separated fields of /proc/<pid>/cmdline (none for a kernel thread
// or a zombie); false, with errno set and `*args` empty, when the file cannot
// be read.
bool GetProcessCommandLine(pid_t pid, std::vector<std::string>* args);

// The real and effective user ids from /proc/<pid>/status; false, with errno
// set, when they cannot be read.
bool GetProcessUids(pid_t pid, uid_t* real, uid_t* effective);

// A namespace of process `pid` (0 for this process) as the FileId of its
// /proc/<pid>/ns/<kind> ("pid", "mnt"); false, with errno set, when it cannot
// be examined (gone, or another user's process seen without privileges).
bool GetProcessNamespace(pid_t pid, const char* kind, FileId* id);

// Puts the id of every process under /proc in `*pids`, in the order the
// folder lists them. False, with errno set, when /proc cannot be read or is
// no proc file system (a chroot without it, say): then nothing can be said of
// the running processes. Processes that start or end meanwhile may or may not
// be listed.
bool ListProcessIds(std::vector<pid_t>* pids);

// A process held so that what is sent to it reaches it and never a later
// process that got its pid: a pidfd (pidfd_open, kernels since 5.3). Only
// where the kernel has no pidfds (ENOSYS), or they are turned off with
// SetPidfdsEnabled(false), it holds the bare pid and falls back to kill(2)
// and plain sleeps. Movable, not copyable; closes its pidfd when destroyed.
class PinnedProcess {
 public:
  // What Pin found.
  enum class Status {
    kNone,    // nothing pinned yet
    kPinned,  // held: IsValid()
    kGone,    // the process had ended (ESRCH)
    kFailed,  // it could not be pinned (EMFILE, ENOMEM, ...): nothing is
              // known of it, least of all that it has ended
  };

  PinnedProcess() = default;
  PinnedProcess(PinnedProcess&&) = default;
  PinnedProcess& operator=(PinnedProcess&&) = default;

  // Pins the process `pid` (> 0); status() tells how that went, and error()
  // the errno of a failure.
  static PinnedProcess Pin(pid_t pid);

  // Whether processes are pinned by pidfd (the default) or by bare pid.
  static void SetPidfdsEnabled(bool enabled);

  bool IsValid() const { return status_ == Status::kPinned; }
  Status status() const { return status_; }
  int error() const { return error_; }
  pid_t pid() const { return pid_; }
  bool HasPidfd() const { return fd_.get() >= 0; }

  // Sends `signal_number` (0 tests for life); false with errno set when it
  // could not be sent (ESRCH once the process has ended, EPERM).
  bool Signal(int signal_number) const;

  // True only when the process is known to have ended: its pidfd says so,
  // or, held by bare pid, kill(2) finds no such process or it is a zombie.
  // Anything that cannot be told counts as not ended.
  bool HasEnded() const;

  // Waits up to `timeout` for the process to end (a zombie has ended) and
  // tells whether it has. With a pidfd it returns as soon as the process
  // ends; with a bare pid it sleeps the whole `timeout`, then looks.
  bool WaitForExit(TimeDelta timeout) const;

 private:
  ScopedFd fd_;  // the pidfd; -1 with a bare pid or when not pinned
  pid_t pid_ = 0;
  Status status_ = Status::kNone;
  int error_ = 0;  // errno of kFailed
};

// Blocks the calling thread for `duration`; sleeps on for the rest after an
// interruption. Zero or negative durations return at once.
void Sleep(TimeDelta duration);

}  // namespace base

#endif  // VORN_BASE_FILES_PROCESS_H_
