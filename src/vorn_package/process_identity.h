// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Which running processes belong to the package: the one rule that decides
// whom vorn_cli believes and signals, for the pid file's record, for start's
// clearing of stale instances and for kill's scan alike.
//
//   vorn::PackageIdentity identity =
//       vorn::MakePackageIdentity(context, loaded, configs);
//   vorn::ProcessFacts facts;
//   if (vorn::ReadProcessFacts(pid, &facts) == vorn::FactsStatus::kRead &&
//       vorn::IsEntryInstance(facts, identity.entries[0]))
//     ...   // pid runs the first entry's program
//
// vorn_cli runs as root, and the pid file lies in a shared folder: nothing
// that another user controls (a program's name, its argv, a file of theirs)
// may make a process count as the package's. A process is an instance of a
// process.json entry only when it runs in vorn_cli's own PID namespace and
//   - its executable is the entry's program file (the same device and inode,
//     links resolved), or that path marked " (deleted)" because an upgrade
//     replaced the file while it ran; or
//   - the entry is run by an interpreter (it names a program and then a
//     script, or its program is a "#!" script): the executable is the
//     interpreter and the process's first argument that is not a switch is
//     the script.
// The process manager's record is believed in two more cases, and only when
// the recorded process runs as the record file's owner:
//   - it is the log wrapper (the same file) whose first argument is the
//     manager's program;
//   - its parent is a blocking "start vorn": a process running vorn_cli's own
//     program file (or that path marked " (deleted)") as the record's owner,
//     which launched it and waits for it. No other user can make a process a
//     child of root's vorn_cli; this also covers a manager script that execs
//     the real program.
// There is no rule by base name or by argv alone.
//
// A program run by an emulator through binfmt_misc (an ARM userland on an
// x86 machine under qemu-user) shows the emulator as its executable; when
// the executable is a registered binfmt interpreter, the program is the path
// that follows the interpreter in the command line, and the rule above
// applies to it. A device has no such interpreter, and nothing changes there.

#ifndef VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_
#define VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "vorn_package/package_utils.h"

namespace vorn {

// A program file as configured and as the file system finds it.
struct ProgramFile {
  std::string path;      // as configured; empty for none
  std::string resolved;  // every link resolved; empty when it cannot be
  base::FileId id;       // valid when `found`
  bool found = false;
};

// `path` looked up (links followed); not found when it is empty, relative or
// missing.
ProgramFile DescribeProgramFile(const std::string& path);

// What makes a process an instance of one process.json entry.
struct EntryIdentity {
  std::string name;        // the entry's name
  ProgramFile executable;  // the file instances run: the program itself, or
                           // the interpreter that runs `script`
  std::optional<ProgramFile> script;  // set when run by an interpreter
};

// The identity of `config`: its program, unless the program is a "#!"
// script (then the interpreter the line names, with the program as the
// script) or the entry's first plain argument is a script (an absolute path
// to a file that is not an ELF program; then the program is its
// interpreter).
EntryIdentity MakeEntryIdentity(const ProcessConfig& config);

// Everything the rule needs from process.json and vorn_cli.
struct PackageIdentity {
  bool known = false;  // process.json was read; nothing is identified else
  std::vector<EntryIdentity> entries;    // in file order
  std::optional<EntryIdentity> manager;  // the first `process_manager` entry
  ProgramFile manager_program;           // its program as configured
  ProgramFile log_wrapper;               // white space trimmed; may be none
  ProgramFile own_program;               // the file this vorn_cli runs
};

// The identity for `configs` (`loaded`: whether process.json was read), with
// the context's log wrapper.
PackageIdentity MakePackageIdentity(const PackageContext& context, bool loaded,
                                    const std::vector<ProcessConfig>& configs);

// What /proc tells of one process.
struct ProcessFacts {
  pid_t pid = 0;
  pid_t parent = 0;
  uid_t real_uid = 0;
  uid_t effective_uid = 0;
  bool in_own_namespace = false;  // vorn_cli's own PID namespace
  base::FileId executable;        // the file it runs
  std::string executable_path;    // the exe link, " (deleted)" kept
  std::vector<std::string> args;  // its command line
};

enum class FactsStatus {
  kRead,    // `*facts` filled
  kGone,    // no such process, or a zombie: it has ended
  kHidden,  // it lives but cannot be examined (another user's process, seen
            // without privileges)
};

FactsStatus ReadProcessFacts(pid_t pid, ProcessFacts* facts);

// True when `pid` is a zombie whose parent is a blocking start of this
// vorn_cli's program run by `record_owner`: it has ended, and that start is
// about to delete its record and reap it.
bool IsZombieOfBlockingStart(pid_t pid, const PackageIdentity& identity,
                             uid_t record_owner);

// An interpreter registered with binfmt_misc.
struct BinfmtInterpreter {
  base::FileId file;
  bool preserves_argv0 = false;  // flag P: the original argv[0] follows the
                                 // program's path in the command line
};

// The enabled entries' interpreters in `folder` (/proc/sys/fs/binfmt_misc on
// a running system); none when it cannot be read.
std::vector<BinfmtInterpreter> ReadBinfmtInterpreters(
    const base::FilePath& folder);

// When `facts` shows a process whose executable is one of `interpreters`,
// makes them show the program it runs instead: its file (a relative path
// taken against `cwd`, the process's working folder), and its command line
// from that path on, the interpreter and a preserved argv[0] left out.
void SeeThroughEmulator(const std::vector<BinfmtInterpreter>& interpreters,
                        const base::FilePath& cwd, ProcessFacts* facts);

// True when the process is an instance of `entry` (the first two rules).
bool IsEntryInstance(const ProcessFacts& facts, const EntryIdentity& entry);

// True when the process recorded in a pid file owned by `record_owner` is
// the process manager of `identity` (every rule, and the owner's).
bool IsRecordedManager(const ProcessFacts& facts,
                       const PackageIdentity& identity, uid_t record_owner);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_
