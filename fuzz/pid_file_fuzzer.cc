// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The process manager's pid file as the stop and start commands read it:
// the input is the file's content, written to the path the
// "process-manager-pid-path" switch names, then read with
// ReadProcessManagerRecord, once with the identity left to be loaded from a
// process.json that does not exist (nothing can be identified), and once
// knowing the process manager as a program no process runs (so a live pid is
// pinned, examined through /proc, its namespace, owner, executable and
// command line, and found to be another program's).
//
// Checked against a reference: a file is a record only when it holds at most
// kPidFileMaxSize bytes forming an optional sign and decimal digits of a
// value from 1 to 2147483647 (0 and negatives would signal a process group
// or every process) that is neither this process's pid nor 1. A record of a
// live process that cannot be identified is kept; one of a process that is
// gone or runs another program is deleted as stale. Anything else is no
// record and leaves the file.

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
#include "base/files/process.h"
#include "base/logging/logging.h"
#include "fuzz/fuzz_check.h"
#include "vorn_package/process_manager_control.h"

namespace {

using vorn::fuzz::Check;

std::string g_path;  // the pid file, in a folder of its own
// Its switch names g_path; its executable folder is g_path's, with no
// process.json.
vorn::PackageContext g_context;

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

// A live process that is not a zombie (0 is none).
bool IsLive(pid_t pid) {
  if (pid == 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
  const char state = base::GetProcessState(pid);
  return state != 0 && state != 'Z';
}

void WritePidFile(const uint8_t* data, size_t size) {
  unlink(g_path.c_str());
  const int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  Check(fd >= 0);
  Check(fchmod(fd, 0644) == 0);
  Check(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::SilenceLogging();
  const char* tmp = getenv("TMPDIR");
  std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/pid_file_fuzzer.XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr);
  g_path = folder + "/process_manager.pid";
  g_context.command_line.ParseArgumentVector(
      {"vorn_cli", "stop", "vorn", "--process-manager-pid-path=" + g_path});
  g_context.exe_dir = base::FilePath(folder);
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
  const bool alive_before = IsLive(expected);
  WritePidFile(data, size);
  std::optional<vorn::PackageIdentity> unread;
  vorn::ProcessManagerRecord record =
      vorn::ReadProcessManagerRecord(g_context, true, &unread);
  const bool alive_after = IsLive(expected);
  if (expected == 0) {
    Check(record.status == RecordStatus::kInvalid);
  } else if (alive_before == alive_after) {
    Check(record.status ==
          (alive_before ? RecordStatus::kUnknown : RecordStatus::kGone));
    // process.json is looked for only to identify a live process.
    Check(!unread.has_value() || alive_before);
  } else {
    Check(record.status == RecordStatus::kUnknown ||
          record.status == RecordStatus::kGone);
  }
  Check(!record.process.IsValid());

  // A process manager no live process is: a valid record is stale.
  WritePidFile(data, size);
  vorn::PackageIdentity nobody;
  nobody.known = true;
  nobody.manager.emplace();
  nobody.manager->executable =
      vorn::DescribeProgramFile("/nonexistent/no-such-process-manager");
  nobody.manager_program = nobody.manager->executable;
  nobody.log_wrapper = vorn::DescribeProgramFile("/nonexistent/no-wrapper");
  std::optional<vorn::PackageIdentity> known = nobody;
  vorn::ProcessManagerRecord stale =
      vorn::ReadProcessManagerRecord(g_context, false, &known);
  Check(stale.status != RecordStatus::kRunning);
  // Kept only when it is no record, or names a process that cannot be
  // examined even by root (some of init's threads).
  struct stat info;
  const bool kept = stat(g_path.c_str(), &info) == 0;
  Check(kept == (expected == 0 || stale.status == RecordStatus::kUnknown));
  return 0;
}
