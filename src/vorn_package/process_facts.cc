// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/process_facts.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/files/command_line.h"
#include "base/files/file_util.h"

namespace vorn {

namespace {

// The kernel reads at most this much of a "#!" line.
constexpr size_t kShebangLineMax = 255;
// Flag of /proc/<pid>/stat that marks a kernel thread (PF_KTHREAD).
constexpr uint32_t kKernelThreadFlag = 0x00200000;
constexpr char kBinfmtFolder[] = "/proc/sys/fs/binfmt_misc";
constexpr std::string_view kElfMagic = "7f454c46";
// How long a process whose /proc files have vanished is given to end.
constexpr base::TimeDelta kExitGrace = base::TimeDelta::FromSeconds(1);

// The interpreter that the "#!" line of `program` names; false when the file
// is no such script or the interpreter is not an absolute path.
bool ReadShebangInterpreter(const ProgramFile& program,
                            std::string* interpreter) {
  if (!program.found) return false;
  std::string head;
  if (base::ReadSmallRegularFile(base::FilePath(program.resolved),
                                 kShebangLineMax, base::LinkPolicy::kFollow,
                                 &head, nullptr) ==
          base::SmallFileStatus::kUnreadable ||
      head.compare(0, 2, "#!") != 0) {
    return false;
  }
  std::string_view line(head);
  line = line.substr(2, line.find('\n') - 2);
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  *interpreter = std::string(line.substr(0, line.find_first_of(" \t")));
  return interpreter->front() == '/';
}

// The value of the line "<key> <value>" in a binfmt_misc entry; empty when
// there is none.
std::string_view EntryLine(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ' ') {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

std::string ErrorText(int error) { return strerror(error); }

// `path` looked up, links followed; not found when it is empty or missing.
ProgramFile DescribeProgramFile(const std::string& path) {
  ProgramFile file;
  file.path = path;
  if (path.empty()) return file;
  file.resolved = base::MakeAbsolute(base::FilePath(path)).value();
  file.found = !file.resolved.empty() &&
               base::GetFileId(base::FilePath(file.resolved), &file.id);
  return file;
}

EntryIdentity MakeEntryIdentity(const ProcessConfig& config) {
  EntryIdentity entry;
  entry.name = config.name;
  entry.program =
      DescribeProgramFile(config.command_line.ProgramPath().value());
  entry.executable = entry.program;
  // A config made in code rather than read from process.json may have no
  // pattern: its command is taken as it stands.
  const base::StringVector& elements =
      config.command_pattern.ProgramPath().empty()
          ? config.command_line.elements()
          : config.command_pattern.elements();
  entry.arguments.assign(elements.begin() + (elements.empty() ? 0 : 1),
                         elements.end());
  std::string interpreter;
  if (ReadShebangInterpreter(entry.program, &interpreter)) {
    entry.executable = DescribeProgramFile(interpreter);
    entry.script = true;
  }
  return entry;
}

}  // namespace

PackageIdentity MakePackageIdentity(const std::vector<ProcessConfig>& configs,
                                    const base::FilePath& log_wrapper) {
  PackageIdentity identity;
  for (const ProcessConfig& config : configs) {
    identity.entries.push_back(MakeEntryIdentity(config));
    if (!identity.Manager() && config.name == "process_manager") {
      identity.manager = identity.entries.size() - 1;
    }
  }
  identity.log_wrapper = DescribeProgramFile(
      std::string(base::TrimWhitespace(log_wrapper.value())));
  return identity;
}

std::vector<Emulator> ReadEmulators(const base::FilePath& folder) {
  std::vector<Emulator> emulators;
  DIR* dir = opendir(folder.value().c_str());
  if (dir == nullptr) return emulators;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "register" || name == "status") {
      continue;
    }
    // "enabled\ninterpreter /usr/libexec/qemu-binfmt/arm-binfmt-P\n
    //  flags: POCF\noffset 0\nmagic 7f454c46010101...\nmask ...\n"
    std::string text;
    if (base::ReadSmallRegularFile(folder.Append(name), 4096,
                                   base::LinkPolicy::kRefuse, &text,
                                   nullptr) != base::SmallFileStatus::kOk ||
        text.compare(0, 8, "enabled\n") != 0 ||
        EntryLine(text, "offset") != "0" ||
        EntryLine(text, "magic").substr(0, kElfMagic.size()) != kElfMagic) {
      continue;
    }
    Emulator emulator;
    emulator.preserves_argv0 =
        EntryLine(text, "flags:").find('P') != std::string_view::npos;
    if (base::GetFileId(
            base::FilePath(std::string(EntryLine(text, "interpreter"))),
            &emulator.file)) {
      emulators.push_back(emulator);
    }
  }
  closedir(dir);
  return emulators;
}

bool ReadViewpoint(Viewpoint* view, std::string* why) {
  *view = Viewpoint();
  view->uid = geteuid();
  std::string own_path;
  if (!base::GetProcessNamespace(0, "pid", &view->pid_namespace) ||
      !base::GetProcessNamespace(0, "mnt", &view->mount_namespace) ||
      !base::GetProcessExecutablePath(0, &own_path) ||
      !base::GetProcessExecutableFileId(0, &view->own_program.id)) {
    *why = "/proc cannot tell this process's own namespaces and program: " +
           ErrorText(errno);
    return false;
  }
  view->own_program.path = own_path;
  view->own_program.resolved = std::string(WithoutDeletedMark(own_path));
  view->own_program.found = true;
  view->emulators = ReadEmulators(base::FilePath(kBinfmtFolder));
  return true;
}

Looked ReadProcessFacts(const base::PinnedProcess& pin, const Viewpoint& view,
                        ProcessFacts* facts, std::string* why) {
  *facts = ProcessFacts();
  const pid_t pid = pin.pid();
  facts->pid = pid;
  // A read that failed says nothing of the process unless its pin does. A
  // process's files go while it exits, a moment before its pin reads as
  // ended: one that vanished is given that moment.
  auto failed = [&](const char* what) {
    const int error = errno;
    if (pin.HasEnded() ||
        ((error == ENOENT || error == ESRCH) && pin.WaitForExit(kExitGrace))) {
      return Looked::kGone;
    }
    *why = std::string("cannot read its ") + what + ": " + ErrorText(error);
    return Looked::kUnknown;
  };
  if (!pin.IsValid()) {
    if (pin.status() == base::PinnedProcess::Status::kGone)
      return Looked::kGone;
    *why = "cannot pin it: " + ErrorText(pin.error());
    return Looked::kUnknown;
  }
  base::ProcessStat stat;
  if (!base::GetProcessStat(pid, &stat)) return failed("stat");
  if (stat.state == 'Z' || stat.state == 'X') return Looked::kGone;
  if ((stat.flags & kKernelThreadFlag) != 0) return Looked::kKernelThread;
  facts->parent = stat.parent;
  facts->exiting = (stat.flags & base::kProcessExitingFlags) != 0;
  if (!base::GetProcessUids(pid, &facts->real_uid, &facts->effective_uid)) {
    return failed("status");
  }
  // The links and namespaces are shown only to those who may trace the
  // process: another user's, seen without privileges, stays unexamined.
  if (!base::GetProcessNamespace(pid, "pid", &facts->pid_namespace) ||
      !base::GetProcessNamespace(pid, "mnt", &facts->mount_namespace) ||
      !base::GetProcessExecutableFileId(pid, &facts->executable) ||
      !base::GetProcessExecutablePath(pid, &facts->executable_path)) {
    if (errno != EACCES && errno != EPERM) return failed("exe and ns");
    if (pin.HasEnded()) return Looked::kGone;
    facts->executable_path.clear();
    return Looked::kRead;
  }
  if (!base::GetProcessCommandLine(pid, &facts->args)) {
    return failed("cmdline");
  }
  facts->examined = true;
  for (const Emulator& emulator : view.emulators) {
    if (facts->executable == emulator.file) {
      base::GetProcessWorkingFolder(pid, &facts->working_folder);
    }
  }
  // It may have ended while it was read.
  return pin.HasEnded() ? Looked::kGone : Looked::kRead;
}

}  // namespace vorn
