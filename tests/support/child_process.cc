// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/logging/eintr.h"
#include "base/logging/time.h"
#include "tests/support/scratch_file.h"

// The test process's own environment, which ChildEnvironment copies as the base of the child's.
extern char** environ;

namespace vorn {
namespace test {

namespace {

// The environment the child gets, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::vector<std::string> env;
  // True for an inherited entry whose name is replaced by options.env or listed in unset_env. An
  // entry with no '=' is compared whole, because find returns npos and substr then takes
  // everything.
  auto overridden = [&options](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (const auto& pair : options.env) {
      if (pair.first == name) return true;
    }
    for (const std::string& unset : options.unset_env) {
      if (unset == name) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry; ++entry) {
    if (!overridden(*entry)) env.push_back(*entry);
  }
  // Overrides come last, in options.env order; a name given twice there yields two entries.
  for (const auto& pair : options.env) {
    env.push_back(pair.first + "=" + pair.second);
  }
  return env;
}

// The program to execute: argv[0] itself when it holds a "/", else the first
// executable of that name along PATH in `env`.
std::string ResolveProgram(const std::string& name,
                           const std::vector<std::string>& env) {
  if (name.find('/') != std::string::npos) return name;
  // This fallback applies when env holds no PATH entry; when there are several, the loop keeps the
  // last one.
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& entry : env) {
    if (entry.compare(0, 5, "PATH=") == 0) path = entry.substr(5);
  }
  size_t start = 0;
  // The <= lets a trailing ':' yield a final empty directory, which, like any empty one, means
  // ".": for "/bin:" the candidates are /bin/name, then ./name.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  // When no executable matches, the bare name goes to execve as is.
  return name;
}

// Builds an execve-style array of pointers into the buffers of `strings`, closed by nullptr, so
// `strings` must stay alive and unchanged until the exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int64_t MonotonicMilliseconds() {
  return (base::TimeTicks::Now() - base::TimeTicks()).InMilliseconds();
}

// Splits on single spaces, and end > start drops the empty words that runs of blanks leave:
// "qemu-arm  -L /x" gives three words.
std::vector<std::string> EmulatorPrefix() {
  std::vector<std::string> words;
  const char* prefix = getenv("VORN_EMULATOR");
  if (prefix == nullptr) return words;
  std::string text = prefix;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) {
  std::vector<std::string> full = EmulatorPrefix();
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

// Kills the child's process group (negative pid) and then the child itself, and reaps it so no
// zombie is left. The scratch files close afterwards.
ChildProcess::~ChildProcess() {
  if (running()) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    base::RetryOnEintr([this] { return waitpid(pid_, nullptr, 0); });
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::Start(const ChildOptions& options) {
  // Refuses while a child still runs, and refuses an empty argv because it names no program.
  if (running() || options.argv.empty()) return false;
  // The output descriptors stay in the members for Wait and ReadOutput, even when a later step
  // here fails; the destructor closes them.
  out_fd_ = OpenScratchFile();
  err_fd_ = OpenScratchFile();
  int in_fd = OpenScratchFile();
  if (out_fd_ < 0 || err_fd_ < 0 || in_fd < 0) {
    if (in_fd >= 0) close(in_fd);
    return false;
  }
  // pwrite leaves the file offset at 0, so the child, which shares that offset through dup2, reads
  // the input from the start. A short write counts as failure.
  const std::string& data = options.stdin_data;
  if (!data.empty() && base::RetryOnEintr([&] {
                         return pwrite(in_fd, data.data(), data.size(), 0);
                       }) != static_cast<ssize_t>(data.size())) {
    close(in_fd);
    return false;
  }
  // Everything the child needs is built before fork, so the child only makes
  // async-signal-safe calls.
  std::vector<std::string> env = ChildEnvironment(options);
  std::string program = ResolveProgram(options.argv[0], env);
  std::vector<std::string> argv = options.argv;
  std::vector<char*> raw_argv = Pointers(argv);
  std::vector<char*> raw_env = Pointers(env);
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();

  // Taken just before fork, so elapsed_ms includes the child's startup.
  start_ms_ = MonotonicMilliseconds();
  pid_t pid = fork();
  if (pid < 0) {
    close(in_fd);
    return false;
  }
  if (pid == 0) {
    // Both child and parent call setpgid, so the group exists whichever runs first, and a later
    // kill of the negative pid reaches the whole group.
    setpgid(0, 0);
    // The test runner may ignore or block signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    dup2(in_fd, 0);
    dup2(out_fd_, 1);
    dup2(err_fd_, 2);
    // 127 stands for any setup or exec failure in the child, so RunChild reports it as exit_code
    // 127 with started true.
    if (cwd != nullptr && chdir(cwd) != 0) _exit(127);
    if (options.uid >= 0) {
      // The group takes the same number as the user. Groups are changed before setresuid because
      // afterwards the process would lack the privilege to change them.
      const gid_t gid = static_cast<gid_t>(options.uid);
      const uid_t uid = static_cast<uid_t>(options.uid);
      if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
          setresuid(uid, uid, uid) != 0) {
        _exit(127);
      }
    }
    execve(program.c_str(), raw_argv.data(), raw_env.data());
    _exit(127);
  }
  setpgid(pid, pid);
  // The child holds its own copy as descriptor 0; the parent no longer needs this one.
  close(in_fd);
  pid_ = pid;
  return true;
}

bool ChildProcess::Signal(int signal) {
  return running() && kill(pid_, signal) == 0;
}

bool ChildProcess::Wait(int timeout_ms, ChildResult* result) {
  if (!running()) return false;
  // Polls with WNOHANG every 2 ms instead of blocking, so the deadline holds; with timeout_ms 0
  // the status is still checked once before giving up.
  const int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  int status = 0;
  for (;;) {
    const pid_t done =
        base::RetryOnEintr([&] { return waitpid(pid_, &status, WNOHANG); });
    if (done == pid_) break;
    if (done < 0) return false;
    if (MonotonicMilliseconds() >= deadline) return false;
    usleep(2000);
  }
  *result = ChildResult();
  result->started = true;
  result->elapsed_ms = MonotonicMilliseconds() - start_ms_;
  if (WIFEXITED(status)) result->exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result->term_signal = WTERMSIG(status);
  result->out = ReadScratchFile(out_fd_);
  result->err = ReadScratchFile(err_fd_);
  // Zero marks the child as reaped, so running() turns false and the destructor sends no kill; the
  // scratch files stay readable.
  pid_ = 0;
  return true;
}

// Works while the child still runs, because its output goes to a file rather than a pipe.
std::string ChildProcess::ReadOutput() const {
  return ReadScratchFile(out_fd_);
}

std::string ChildProcess::ReadError() const { return ReadScratchFile(err_fd_); }

ChildResult RunChild(const ChildOptions& options) {
  ChildProcess child;
  ChildResult result;
  // If Start fails, the default result is returned, with started false.
  if (!child.Start(options)) return result;
  if (child.Wait(options.timeout_ms, &result)) return result;
  // Time is up: end the child and everything in its process group.
  kill(-child.pid(), SIGKILL);
  child.Signal(SIGKILL);
  child.Wait(60000, &result);
  result.timed_out = true;
  return result;
}

}  // namespace test
}  // namespace vorn
