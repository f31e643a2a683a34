// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The process manager's pid file as the stop and start commands read it:
// the input is the file's content, written to the path the
// "process-manager-pid-path" switch names, then read with
// ReadProcessManagerRecord twice: once beside no process.json (nothing can
// be identified), and once beside a process.json whose process manager is a
// program no process runs (so a live pid is pinned, examined through /proc,
// its namespaces, owners, executable, command line and parent, and found to
// be another program's).
//
// Checked against a reference: a file is a record only when it holds at most
// kPidFileMaxSize bytes forming an optional sign and decimal digits of a
// value from 1 to 2147483647 (0 and negatives would signal a process group
// or every process) that is neither this process's pid nor 1. A record of a
// live process that cannot be identified is unknown; one of a process that
// is gone is stale, as is one of another program. Reading never changes
// the file; deleting a stale record removes the file read and never one put
// at its path since.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/files/command_line.h"
#include "base/files/file_util.h"
#include "base/files/process.h"
#include "base/logging/logging.h"
#include "fuzz/fuzz_check.h"
#include "vorn_package/process_manager_control.h"

namespace {

using vorn::fuzz::Check;

std::string g_path;  // the pid file, in a folder of its own
// Both name g_path with their switch; the first's executable folder holds no
// process.json, the second's one whose manager no process runs.
vorn::PackageContext g_unknown;
vorn::PackageContext g_known;

// The pid `content` records: an optional sign and decimal digits of a value
// from 1 to 2147483647, nothing else; 0 when it records none.
pid_t ReferencePid(const std::string& content) {
  size_t i = 0;
  bool negative = false;
  if (i < content.size() && (content[i] == '+' || content[i] == '-')) {
    negative = content[i] == '-';
    ++i;
  }
  if (i == content.size()) return 0;
  int64_t value = 0;
  for (; i < content.size(); ++i) {
    if (content[i] < '0' || content[i] > '9') return 0;
    value = value * 10 + (content[i] - '0');
    if (value > INT32_MAX) value = INT64_C(1) << 40;  // stays out of range
  }
  if (negative || value <= 0 || value > INT32_MAX) return 0;
  return static_cast<pid_t>(value);
}

// A live process that is not a zombie (0 is none). A kernel thread, which
// runs no program, is never a live record.
bool IsLive(pid_t pid) {
  if (pid == 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
  base::ProcessStat stat;
  return base::GetProcessStat(pid, &stat) && stat.state != 'Z' &&
         (stat.flags & 0x00200000) == 0;
}

// Puts a new file at g_path, created while the old one still exists, so the
// two never share an inode.
void WritePidFile(const uint8_t* data, size_t size) {
  const std::string next = g_path + ".next";
  unlink(next.c_str());
  const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  Check(fd >= 0);
  Check(fchmod(fd, 0644) == 0);
  Check(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
  Check(rename(next.c_str(), g_path.c_str()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::SilenceLogging();
  const char* tmp = getenv("TMPDIR");
  std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/pid_file_fuzzer.XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr);
  g_path = folder + "/process_manager.pid";
  const std::string known = folder + "/known";
  Check(mkdir(known.c_str(), 0700) == 0);
  const std::string json =
      R"([{"name": "process_manager", "command": ["/nonexistent/pm"]}])";
  const int fd = open((known + "/process.json").c_str(),
                      O_WRONLY | O_CREAT | O_EXCL, 0644);
  Check(fd >= 0 && write(fd, json.data(), json.size()) ==
                       static_cast<ssize_t>(json.size()));
  close(fd);
  for (vorn::PackageContext* context : {&g_unknown, &g_known}) {
    context->command_line.ParseArgumentVector(
        {"vorn_cli", "stop", "vorn", "--process-manager-pid-path=" + g_path});
  }
  g_unknown.exe_dir = base::FilePath(folder);
  g_known.exe_dir = base::FilePath(known);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const pid_t parsed_expected = ReferencePid(content);
  pid_t parsed = -1;
  Check(vorn::ParsePidFileContent(content, &parsed) == (parsed_expected != 0));
  Check(parsed == (parsed_expected != 0 ? parsed_expected : -1));
  // The file is read only up to its size limit; this process and init are
  // never a record.
  const bool protected_pid =
      parsed_expected == getpid() || parsed_expected == 1;
  const pid_t expected = size <= vorn::kPidFileMaxSize && !protected_pid
                             ? parsed_expected
                             : pid_t{0};
  // Without process.json a live record is kept, unidentified. A process
  // that starts or ends (or becomes a zombie) while it is read may count
  // either way.
  using vorn::RecordStatus;
  struct stat written;
  const bool alive_before = IsLive(expected);
  WritePidFile(data, size);
  Check(stat(g_path.c_str(), &written) == 0);
  vorn::Package unknown(g_unknown);
  vorn::ProcessManagerRecord record =
      vorn::ReadProcessManagerRecord(&unknown, true);
  const bool alive_after = IsLive(expected);
  if (expected == 0) {
    Check(record.status == RecordStatus::kInvalid);
  } else if (alive_before == alive_after) {
    Check(record.status ==
          (alive_before ? RecordStatus::kUnknown : RecordStatus::kGone));
  } else {
    Check(record.status == RecordStatus::kUnknown ||
          record.status == RecordStatus::kGone);
  }
  Check(!record.process.IsValid());
  Check(record.file_read);

  // A process manager no live process is: a valid record is stale, or
  // unknown when its process cannot be examined even by root (some of
  // init's threads).
  vorn::Package known(g_known);
  vorn::ProcessManagerRecord stale =
      vorn::ReadProcessManagerRecord(&known, false);
  Check(stale.status != RecordStatus::kRunning);
  Check(expected == 0 || stale.status == RecordStatus::kGone ||
        stale.status == RecordStatus::kUnknown);
  // Reading changed nothing; a stale record's deletion takes only the file
  // that was read, never one put there since.
  struct stat after;
  Check(stat(g_path.c_str(), &after) == 0 && after.st_ino == written.st_ino);
  Check(stale.file_read && stale.file.inode == written.st_ino);
  WritePidFile(data, size);
  Check(!base::DeleteFileIfSame(base::FilePath(g_path), stale.file) ||
        stat(g_path.c_str(), &after) != 0);
  Check(stat(g_path.c_str(), &after) == 0);
  WritePidFile(data, size);
  vorn::ProcessManagerRecord again =
      vorn::ReadProcessManagerRecord(&known, false);
  Check(base::DeleteFileIfSame(base::FilePath(g_path), again.file));
  Check(stat(g_path.c_str(), &after) != 0);
  return 0;
}
