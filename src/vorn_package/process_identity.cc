// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/process_identity.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/files/command_line.h"
#include "base/files/file_path.h"
#include "base/files/process.h"

namespace vorn {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// The kernel reads at most this much of a "#!" line.
constexpr size_t kShebangLineMax = 255;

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

// An absolute path to a regular file that is not an ELF program: the script
// an interpreter runs.
bool IsScriptFile(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::string head;
  return base::ReadSmallRegularFile(
             base::FilePath(path), 4, base::LinkPolicy::kFollow, &head,
             nullptr) != base::SmallFileStatus::kUnreadable &&
         head !=
             "\x7f"
             "ELF";
}

// The process runs `file`, or ran it before an upgrade replaced it.
bool RunsFile(const ProcessFacts& facts, const ProgramFile& file) {
  if (file.found && facts.executable == file.id) return true;
  return !file.resolved.empty() &&
         facts.executable_path == file.resolved + std::string(kDeletedSuffix);
}

// `arg`, an argument of a process, names `file`.
bool NamesFile(const std::string& arg, const ProgramFile& file) {
  if (arg.empty()) return false;
  if (arg == file.path || arg == file.resolved) return true;
  base::FileId id;
  return file.found && arg.front() == '/' &&
         base::GetFileId(base::FilePath(arg), &id) && id == file.id;
}

// The first argument after the program that is not a switch; empty if none.
std::string FirstPlainArgument(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i].front() != '-') return args[i];
  }
  return "";
}

bool RunsAs(const ProcessFacts& facts, uid_t owner) {
  return facts.real_uid == owner && facts.effective_uid == owner;
}

// The log wrapper running the manager's program.
bool RunsManagerUnderLogWrapper(const ProcessFacts& facts,
                                const PackageIdentity& identity) {
  return RunsFile(facts, identity.log_wrapper) && facts.args.size() >= 2 &&
         !identity.manager_program.path.empty() &&
         NamesFile(facts.args[1], identity.manager_program);
}

// The parent is a blocking start of this vorn_cli's program, run by `owner`:
// the only process that launches a child and waits for it.
bool IsChildOfBlockingStart(const ProcessFacts& facts,
                            const PackageIdentity& identity, uid_t owner) {
  ProcessFacts parent;
  return facts.parent > 1 &&
         ReadProcessFacts(facts.parent, &parent) == FactsStatus::kRead &&
         parent.in_own_namespace && RunsAs(parent, owner) &&
         RunsFile(parent, identity.own_program);
}

}  // namespace

ProgramFile DescribeProgramFile(const std::string& path) {
  ProgramFile file;
  file.path = path;
  if (path.empty()) return file;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    file.resolved = resolved;
    free(resolved);
  }
  file.found = !file.resolved.empty() &&
               base::GetFileId(base::FilePath(file.resolved), &file.id);
  return file;
}

EntryIdentity MakeEntryIdentity(const ProcessConfig& config) {
  EntryIdentity entry;
  entry.name = config.name;
  entry.executable =
      DescribeProgramFile(config.command_line.ProgramPath().value());
  std::string interpreter;
  if (ReadShebangInterpreter(entry.executable, &interpreter)) {
    entry.script = entry.executable;
    entry.executable = DescribeProgramFile(interpreter);
    return entry;
  }
  base::StringVector plain = config.command_line.PositionalArguments();
  if (!plain.empty() && IsScriptFile(plain[0])) {
    entry.script = DescribeProgramFile(plain[0]);
  }
  return entry;
}

PackageIdentity MakePackageIdentity(const PackageContext& context, bool loaded,
                                    const std::vector<ProcessConfig>& configs) {
  PackageIdentity identity;
  identity.own_program = DescribeProgramFile("/proc/self/exe");
  if (!loaded) return identity;
  identity.known = true;
  for (const ProcessConfig& config : configs) {
    identity.entries.push_back(MakeEntryIdentity(config));
    if (!identity.manager && config.name == "process_manager") {
      identity.manager = identity.entries.back();
      identity.manager_program =
          DescribeProgramFile(config.command_line.ProgramPath().value());
    }
  }
  identity.log_wrapper = DescribeProgramFile(std::string(
      base::TrimWhitespace(GetLoggingWrapperPath(context).value())));
  return identity;
}

std::vector<BinfmtInterpreter> ReadBinfmtInterpreters(
    const base::FilePath& folder) {
  std::vector<BinfmtInterpreter> interpreters;
  DIR* dir = opendir(folder.value().c_str());
  if (dir == nullptr) return interpreters;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "register" || name == "status") {
      continue;
    }
    // "enabled\ninterpreter /usr/libexec/qemu-binfmt/arm-binfmt-P\n
    //  flags: POCF\n..."
    std::string text;
    if (base::ReadSmallRegularFile(folder.Append(name), 4096,
                                   base::LinkPolicy::kRefuse, &text,
                                   nullptr) != base::SmallFileStatus::kOk ||
        text.compare(0, 8, "enabled\n") != 0) {
      continue;
    }
    std::string interpreter;
    std::string flags;
    for (std::string_view rest(text); !rest.empty();) {
      std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      if (line.compare(0, 12, "interpreter ") == 0) {
        interpreter = std::string(line.substr(12));
      } else if (line.compare(0, 7, "flags: ") == 0) {
        flags = std::string(line.substr(7));
      }
    }
    BinfmtInterpreter registered;
    registered.preserves_argv0 = flags.find('P') != std::string::npos;
    if (base::GetFileId(base::FilePath(interpreter), &registered.file)) {
      interpreters.push_back(registered);
    }
  }
  closedir(dir);
  return interpreters;
}

void SeeThroughEmulator(const std::vector<BinfmtInterpreter>& interpreters,
                        const base::FilePath& cwd, ProcessFacts* facts) {
  for (const BinfmtInterpreter& interpreter : interpreters) {
    if (!(facts->executable == interpreter.file) || facts->args.size() < 2) {
      continue;
    }
    const std::string& program = facts->args[1];
    base::FilePath path = !program.empty() && program.front() == '/'
                              ? base::FilePath(program)
                              : cwd.Append(program);
    facts->executable = base::FileId();
    base::GetFileId(path, &facts->executable);
    facts->executable_path = program;
    size_t rest = interpreter.preserves_argv0 ? 3 : 2;
    std::vector<std::string> args = {program};
    for (size_t i = rest; i < facts->args.size(); ++i) {
      args.push_back(facts->args[i]);
    }
    facts->args = std::move(args);
    return;
  }
}

FactsStatus ReadProcessFacts(pid_t pid, ProcessFacts* facts) {
  *facts = ProcessFacts();
  facts->pid = pid;
  char state = 0;
  if (!base::GetProcessParent(pid, &facts->parent, &state) || state == 'Z' ||
      !base::GetProcessUids(pid, &facts->real_uid, &facts->effective_uid)) {
    return FactsStatus::kGone;
  }
  // The exe link and the namespace are shown only to those who may trace the
  // process; a kernel thread has no exe at all (and is nobody's instance).
  base::FileId space;
  if (!base::GetProcessPidNamespace(pid, &space)) {
    return errno == EACCES || errno == EPERM ? FactsStatus::kHidden
                                             : FactsStatus::kGone;
  }
  // Read once: a process's own PID namespace never changes.
  static const std::optional<base::FileId> own_space = [] {
    base::FileId own;
    return base::GetProcessPidNamespace(0, &own)
               ? std::optional<base::FileId>(own)
               : std::nullopt;
  }();
  facts->in_own_namespace = own_space && *own_space == space;
  if (!base::GetProcessExecutablePath(pid, &facts->executable_path) &&
      (errno == EACCES || errno == EPERM)) {
    return FactsStatus::kHidden;
  }
  base::GetProcessExecutableFileId(pid, &facts->executable);
  base::GetProcessCommandLine(pid, &facts->args);
  // Read once: registrations do not change under a running vorn_cli.
  static const std::vector<BinfmtInterpreter> interpreters =
      ReadBinfmtInterpreters(base::FilePath("/proc/sys/fs/binfmt_misc"));
  if (!interpreters.empty()) {
    SeeThroughEmulator(interpreters,
                       base::FilePath("/proc/" + std::to_string(pid) + "/cwd"),
                       facts);
  }
  // It may have ended while it was read.
  state = base::GetProcessState(pid);
  return state == 0 || state == 'Z' ? FactsStatus::kGone : FactsStatus::kRead;
}

bool IsEntryInstance(const ProcessFacts& facts, const EntryIdentity& entry) {
  if (!facts.in_own_namespace || !RunsFile(facts, entry.executable)) {
    return false;
  }
  return !entry.script ||
         NamesFile(FirstPlainArgument(facts.args), *entry.script);
}

bool IsZombieOfBlockingStart(pid_t pid, const PackageIdentity& identity,
                             uid_t record_owner) {
  ProcessFacts zombie;
  zombie.pid = pid;
  char state = 0;
  return base::GetProcessParent(pid, &zombie.parent, &state) && state == 'Z' &&
         IsChildOfBlockingStart(zombie, identity, record_owner);
}

bool IsRecordedManager(const ProcessFacts& facts,
                       const PackageIdentity& identity, uid_t record_owner) {
  if (!identity.known || !facts.in_own_namespace ||
      !RunsAs(facts, record_owner)) {
    return false;
  }
  return (identity.manager && IsEntryInstance(facts, *identity.manager)) ||
         RunsManagerUnderLogWrapper(facts, identity) ||
         IsChildOfBlockingStart(facts, identity, record_owner);
}

}  // namespace vorn
