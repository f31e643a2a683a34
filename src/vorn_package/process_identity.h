// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Which running processes belong to the package: the one rule that decides
// whom vorn_cli believes and signals, for the pid file's record, for start's
// clearing of stale instances and for kill's scan alike. Plain facts in, a
// verdict out: nothing here reads a file or /proc (process_facts.h gathers
// the facts, and says when they cannot be had).
//
//   vorn::ProcessFacts facts;      // one process, read through its pin
//   switch (vorn::JudgeInstance(facts, identity.entries[0], viewpoint)) {
//     case vorn::Verdict::kInstance:    ...  // signal it through its pin
//     case vorn::Verdict::kOtherOwner:  ...  // name it; never signal it
//     case vorn::Verdict::kNotInstance: break;
//   }
//
// vorn_cli runs as root beside other users and containers, and the pid file
// lies in a shared folder. A file's device and inode are evidence; a
// process's command line, the text of its links and a socket's peer are
// claims, believed only from an owner already trusted. The rule, check by
// check, is kIdentityRules below; the manual's SECURITY table is made from
// it, so the two cannot drift apart.

#ifndef VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_
#define VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_util.h"

namespace vorn {

// One check of the rule: what it looks at, what must hold, and what follows
// when it does not.
struct IdentityRule {
  const char* subject;
  const char* check;
  const char* otherwise;
};

inline constexpr IdentityRule kIdentityRules[] = {
    {"every process",
     "it runs in vorn_cli's own PID namespace (another container's processes "
     "are not the package's, whatever they run)",
     "it is none of the package's"},
    {"a process found by start's clearing or by kill",
     "its real and effective user ids are vorn_cli's effective user id; only "
     "then are its command line and its links' text believed",
     "it is never signalled. When it runs a configured program file with the "
     "configured arguments, a WARNING names it (pid, uid, program; the first "
     "ten, then a count) and kill exits 1: a package that runs as another "
     "user is killed by that user's vorn_cli kill vorn"},
    {"the recorded process",
     "its real and effective user ids are the pid file's owner",
     "the record is stale"},
    {"an instance of a process.json entry",
     "it runs the entry's program file (the same device and inode); for a "
     "\"#!\" script, the interpreter the script names, with the script's path "
     "among its arguments",
     "it is not an instance"},
    {"an instance of a process.json entry",
     "its arguments include every argument the entry configures, in any "
     "order and with others beside them; where an argument names "
     "${DIR_HOME} or ${DIR_TEMP}, any folder matches, since those come from "
     "the environment of whoever started the process. An entry whose program "
     "and arguments are shared with unrelated programs cannot be told apart "
     "from them",
     "it is not an instance"},
    {"a program replaced while it runs",
     "its executable link reads the program's path marked \"(deleted)\", and "
     "it runs in vorn_cli's own mount namespace (in another one the same path "
     "names another file)",
     "it is not an instance"},
    {"a program run by an emulator",
     "binfmt_misc registers the emulator for ELF programs (its magic is an "
     "ELF header); the program path that follows the emulator in the command "
     "line is the entry's as text, links not followed, in vorn_cli's own "
     "mount namespace",
     "the emulator counts as the program it is"},
    {"the recorded process, besides an instance",
     "the log wrapper's program file, with the manager's program as its "
     "first argument and the manager's arguments after it",
     "the record is stale"},
    {"the recorded process, besides an instance",
     "a child of a blocking vorn_cli start vorn: its parent runs as the pid "
     "file's owner, in vorn_cli's own mount namespace, this vorn_cli program "
     "file from this same path (another package's vorn_cli never vouches for "
     "this package's record)",
     "the record is stale"},
    {"a process that cannot be examined",
     "it can be pinned (a pidfd) and /proc read for it; it has ended only "
     "when its pin says so (ESRCH) or it is a zombie",
     "it is unknown: nothing is signalled on its strength, one ERROR says "
     "why, and the command exits 1; without a readable /proc, start, stop "
     "and kill refuse"},
    {"an instance that start's clearing sent SIGKILL",
     "it has ended, or the kernel marks it as exiting (also while a tracer "
     "holds it in its exit stop)",
     "ERROR \"Unable to kill other process manager instances; exiting\"; "
     "start exits 1"},
};

// In a configured argument, stands for a folder that comes from the
// environment of whoever started the process (${DIR_HOME}, ${DIR_TEMP}): it
// matches any text. A NUL byte, which no argument of a process can hold.
inline constexpr char kAnyFolder = '\0';

// A program file as configured and as the file system found it.
struct ProgramFile {
  std::string path;      // as configured; empty for none
  std::string resolved;  // every link resolved; empty when it cannot be
  base::FileId id;       // valid when `found`
  bool found = false;
};

// What makes a process an instance of one process.json entry.
struct EntryIdentity {
  std::string name;        // the entry's name
  ProgramFile program;     // the configured program
  ProgramFile executable;  // the file instances run: `program`, or the
                           // interpreter its "#!" line names
  bool script = false;     // `program` is a "#!" script run by `executable`
  std::vector<std::string> arguments;  // the configured ones, in order,
                                       // kAnyFolder where a folder of the
                                       // starter's environment stood
};

// Everything the rule needs from process.json and vorn_cli's options.
struct PackageIdentity {
  std::vector<EntryIdentity> entries;  // in file order
  size_t manager = SIZE_MAX;  // index of the first `process_manager` entry
  ProgramFile log_wrapper;    // may be none

  // The process manager's entry, or null.
  const EntryIdentity* Manager() const {
    return manager < entries.size() ? &entries[manager] : nullptr;
  }
};

// An emulator that binfmt_misc runs another machine's ELF programs with.
struct Emulator {
  base::FileId file;
  bool preserves_argv0 = false;  // flag P: the original argv[0] follows the
                                 // program's path in the command line
};

// Where vorn_cli stands: whom it runs as, its namespaces, its program.
struct Viewpoint {
  uid_t uid = 0;  // effective user id
  base::FileId pid_namespace;
  base::FileId mount_namespace;
  ProgramFile own_program;  // path: the text of vorn_cli's own exe link
  std::vector<Emulator> emulators;
};

// What /proc tells of one process.
struct ProcessFacts {
  pid_t pid = 0;
  pid_t parent = 0;
  uid_t real_uid = 0;
  uid_t effective_uid = 0;
  bool exiting = false;   // the kernel marks it as exiting
  bool examined = false;  // the fields below were read; false for another
                          // user's process that the caller may not examine
  base::FileId pid_namespace;
  base::FileId mount_namespace;
  base::FileId executable;        // the file it runs
  std::string executable_path;    // its exe link's text, " (deleted)" kept
  std::string working_folder;     // its cwd link's text (read for emulators)
  std::vector<std::string> args;  // its command line
};

// The process runs as `uid` (real and effective user ids).
bool RunsAs(const ProcessFacts& facts, uid_t uid);

// `path` (an exe link's text) without the " (deleted)" the kernel appends
// when the file was removed or replaced.
std::string_view WithoutDeletedMark(std::string_view path);

enum class Verdict {
  kNotInstance,
  kInstance,    // an instance run by vorn_cli's own user
  kOtherOwner,  // another user's process that runs the entry's program file
                // with its arguments: named, never signalled
};

// Whether the process `facts` is an instance of `entry`, seen from `view`.
Verdict JudgeInstance(const ProcessFacts& facts, const EntryIdentity& entry,
                      const Viewpoint& view);

// True when `facts` is a blocking "start vorn" of this vorn_cli run by
// `owner`: the only process that launches a manager and waits for it.
bool IsBlockingStart(const ProcessFacts& facts, const Viewpoint& view,
                     uid_t owner);

// True when the process recorded in a pid file owned by `record_owner` is
// the process manager of `identity`. `parent` is what /proc tells of its
// parent, or null when that could not be read.
bool IsRecordedManager(const ProcessFacts& facts, const ProcessFacts* parent,
                       const PackageIdentity& identity, const Viewpoint& view,
                       uid_t record_owner);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_PROCESS_IDENTITY_H_
