// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Processes: handles to wait for a child, scans of /proc for the running
// processes (all, or the instances of a program by executable name), what
// /proc tells of one process, a pidfd-held process to signal, and Sleep.
//
//   base::ProcessHandle child(pid);
//   int exit_code = 0;
//   if (child.WaitForProcessExit(&exit_code)) ...   // 3, or -1 if signalled
//
//   base::NamedProcessIterator it("process_manager");
//   while (const base::ProcessEntry* entry = it.NextProcessEntry())
//     ...
//
//   base::PinnedProcess process = base::PinnedProcess::Pin(pid);
//   if (IsTheOneWeMean(pid)) process.Signal(SIGTERM);  // never a later holder
//   process.WaitForExit(base::TimeDelta::FromMilliseconds(100));
//
//   base::Sleep(base::TimeDelta::FromMilliseconds(100));
//
// Everything blocks on the calling thread; nothing throws.

#ifndef VORN_BASE_FILES_PROCESS_H_
#define VORN_BASE_FILES_PROCESS_H_

#include <dirent.h>
#include <sys/types.h>

#include <string>
#include <string_view>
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

// One running process as the scan of /proc saw it.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t ppid = 0;  // parent process id
  pid_t gid = 0;   // process group id
  // The NUL-separated fields of /proc/<pid>/cmdline (empty for a kernel
  // thread).
  std::vector<std::string> cmd_line_args;
  // Base name of the /proc/<pid>/exe link, without a trailing " (deleted)";
  // empty when the link cannot be read (another user's process, say).
  std::string exe_file;
};

// The base name that a /proc/<pid>/exe link target stands for: the text
// after the last "/", with the " (deleted)" the kernel appends for a replaced
// or removed program cut off, so an old instance left running after an
// update still answers to its program's name.
std::string ExecutableBaseName(std::string_view link_target);

// Puts the executable base name (as ExecutableBaseName gives it) of process
// `pid` in `*name`; false, with `*name` empty, when its exe link cannot be
// read (gone, a kernel thread, another user's process).
bool GetProcessExecutableName(pid_t pid, std::string* name);

// Puts the target of process `pid`'s /proc/<pid>/exe link in `*target`, as
// the kernel gives it (a " (deleted)" suffix kept); false, with `*target`
// empty, when the link cannot be read.
bool GetProcessExecutablePath(pid_t pid, std::string* target);

// The FileId of the file process `pid` runs (its exe link followed, which
// works also when the file was removed since); false when it cannot be
// examined (gone, a kernel thread, another user's process).
bool GetProcessExecutableFileId(pid_t pid, FileId* id);

// The NUL-separated fields of /proc/<pid>/cmdline (none for a kernel thread
// or a zombie); false, with `*args` empty, when the file cannot be read.
bool GetProcessCommandLine(pid_t pid, std::vector<std::string>* args);

// The run state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...); 0 when the
// process is gone or its record cannot be read.
char GetProcessState(pid_t pid);

// The parent process id from /proc/<pid>/stat, and with `state` its run
// state letter from the same reading; false when it cannot be read.
bool GetProcessParent(pid_t pid, pid_t* parent, char* state = nullptr);

// The real and effective user ids from /proc/<pid>/status; false when they
// cannot be read (the process is gone).
bool GetProcessUids(pid_t pid, uid_t* real, uid_t* effective);

// The PID namespace of process `pid` (0 for this process) as a FileId of its
// /proc/<pid>/ns/pid; false when it cannot be examined (gone, or another
// user's process seen by an unprivileged caller).
bool GetProcessPidNamespace(pid_t pid, FileId* id);

// Walks /proc once, yielding every live process (zombies, and processes
// whose cmdline or stat cannot be read, are left out). Processes that start
// or end during the walk may or may not appear. When /proc cannot be opened,
// one ERROR "opendir /proc" with the system's error text is logged and the
// scan yields nothing.
class ProcessIterator {
 public:
  ProcessIterator();
  virtual ~ProcessIterator();

  ProcessIterator(const ProcessIterator&) = delete;
  ProcessIterator& operator=(const ProcessIterator&) = delete;

  // The next process the iterator includes, or null at the end of the walk.
  // The entry stays valid until the next call or the iterator's destruction.
  const ProcessEntry* NextProcessEntry();

 protected:
  // Whether `entry` is yielded; every live process by default.
  virtual bool IncludeEntry(const ProcessEntry& entry) const { return true; }

 private:
  // Moves to the next process directory that can be read into `entry_`;
  // false at the end.
  bool AdvanceToNextProcess();

  DIR* proc_dir_;       // null once the walk ended or /proc failed to open
  ProcessEntry entry_;  // the last process read by AdvanceToNextProcess
};

// The live processes whose executable base name equals `executable_name`
// exactly (byte-wise). Processes whose executable name cannot be read are
// never yielded; an empty `executable_name` yields nothing.
class NamedProcessIterator final : public ProcessIterator {
 public:
  explicit NamedProcessIterator(std::string_view executable_name);

 protected:
  bool IncludeEntry(const ProcessEntry& entry) const override;

 private:
  const std::string executable_name_;
};

// A process held so that what is sent to it reaches it and never a later
// process that got its pid: a pidfd (pidfd_open, kernels since 5.3). Where
// the kernel has no pidfds (ENOSYS), or they are turned off with
// SetPidfdsEnabled(false), it holds the bare pid and falls back to kill(2)
// and plain sleeps. Movable, not copyable; closes its pidfd when destroyed.
class PinnedProcess {
 public:
  PinnedProcess() = default;
  PinnedProcess(PinnedProcess&&) = default;
  PinnedProcess& operator=(PinnedProcess&&) = default;

  // Pins the process `pid` (> 0). Invalid when it is already gone.
  static PinnedProcess Pin(pid_t pid);

  // Whether processes are pinned by pidfd (the default) or by bare pid.
  static void SetPidfdsEnabled(bool enabled);

  bool IsValid() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool HasPidfd() const { return fd_.get() >= 0; }

  // Sends `signal_number` (0 tests for life); false with errno set when it
  // could not be sent (ESRCH once the process has ended, EPERM).
  bool Signal(int signal_number) const;

  // Waits up to `timeout` for the process to end (a zombie has ended) and
  // tells whether it has. With a pidfd it returns as soon as the process
  // ends; with a bare pid it sleeps the whole `timeout`, then looks.
  bool WaitForExit(TimeDelta timeout) const;

 private:
  ScopedFd fd_;  // the pidfd; -1 with a bare pid or when invalid
  pid_t pid_ = 0;
};

// Blocks the calling thread for `duration`; sleeps on for the rest after an
// interruption. Zero or negative durations return at once.
void Sleep(TimeDelta duration);

}  // namespace base

#endif  // VORN_BASE_FILES_PROCESS_H_
