// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/process_identity.h"

#include <algorithm>
#include <string_view>

namespace vorn {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

// Whether `path` ends in the " (deleted)" the kernel appends to the link of
// a file that was removed or replaced.
bool HasDeletedMark(std::string_view path) {
  return path.size() > kDeletedSuffix.size() &&
         path.substr(path.size() - kDeletedSuffix.size()) == kDeletedSuffix;
}

bool InOwnPidNamespace(const ProcessFacts& facts, const Viewpoint& view) {
  return facts.examined && facts.pid_namespace == view.pid_namespace;
}

// Paths are text relative to a mount namespace: they name the same files
// only in vorn_cli's own.
bool InOwnMountNamespace(const ProcessFacts& facts, const Viewpoint& view) {
  return facts.examined && facts.mount_namespace == view.mount_namespace;
}

// `text` is the path, as configured or resolved, of `file`.
bool IsPathOf(std::string_view text, const ProgramFile& file) {
  return !text.empty() && (text == file.path || text == file.resolved);
}

// The process runs `file`: the same file, or, in vorn_cli's mount
// namespace, that path marked deleted because an upgrade replaced it.
bool RunsFile(const ProcessFacts& facts, const ProgramFile& file,
              const Viewpoint& view) {
  if (!facts.examined) return false;
  if (file.found && facts.executable == file.id) return true;
  return InOwnMountNamespace(facts, view) && !file.resolved.empty() &&
         HasDeletedMark(facts.executable_path) &&
         WithoutDeletedMark(facts.executable_path) == file.resolved;
}

// The emulator registration the process runs as its executable, if any.
const Emulator* FindEmulator(const ProcessFacts& facts, const Viewpoint& view) {
  for (const Emulator& emulator : view.emulators) {
    if (facts.examined && facts.executable == emulator.file) return &emulator;
  }
  return nullptr;
}

// Where the process's own arguments begin when it runs `entry`'s program:
// 1 after the program, more after an emulator's own fields; 0 when it does
// not run the program at all.
size_t ProgramArgumentsStart(const ProcessFacts& facts,
                             const EntryIdentity& entry,
                             const Viewpoint& view) {
  if (RunsFile(facts, entry.executable, view)) return 1;
  // An emulated program: "<emulator> <program path> [argv0] <arguments>".
  const Emulator* emulator = FindEmulator(facts, view);
  if (emulator == nullptr || !InOwnMountNamespace(facts, view) ||
      facts.args.size() < 2) {
    return 0;
  }
  const std::string& program = facts.args[1];
  const std::string path = program.empty() || program.front() == '/'
                               ? program
                               : facts.working_folder + "/" + program;
  if (facts.working_folder.empty() && path != program) return 0;
  if (!IsPathOf(path, entry.program)) return 0;
  return emulator->preserves_argv0 ? 3 : 2;
}

// `arg` is `wanted`, in which each kAnyFolder stands for any text.
bool MatchesArgument(std::string_view arg, std::string_view wanted) {
  size_t any = wanted.find(kAnyFolder);
  if (any == std::string_view::npos) return arg == wanted;
  // The text before the first kAnyFolder opens `arg` and the text after the
  // last closes it; the pieces between follow in order, each at its first
  // place (the earliest leaves the most room for the rest).
  const size_t last = wanted.rfind(kAnyFolder);
  const std::string_view head = wanted.substr(0, any);
  const std::string_view tail = wanted.substr(last + 1);
  if (arg.size() < head.size() + tail.size() ||
      arg.substr(0, head.size()) != head ||
      arg.substr(arg.size() - tail.size()) != tail) {
    return false;
  }
  std::string_view rest =
      arg.substr(head.size(), arg.size() - head.size() - tail.size());
  while (any < last) {
    const size_t next = wanted.find(kAnyFolder, any + 1);
    const std::string_view piece = wanted.substr(any + 1, next - any - 1);
    const size_t at = rest.find(piece);
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at + piece.size());
    any = next;
  }
  return true;
}

// Every one of `wanted` is among `args` from `start` on, each argument
// standing for one wanted at most.
bool HasArguments(const std::vector<std::string>& args, size_t start,
                  const std::vector<std::string>& wanted) {
  std::vector<bool> used(args.size());
  for (const std::string& arg : wanted) {
    size_t i = start;
    while (i < args.size() && (used[i] || !MatchesArgument(args[i], arg))) ++i;
    if (i >= args.size()) return false;
    used[i] = true;
  }
  return true;
}

// A "#!" script's path is among the arguments its interpreter was given.
bool NamesScript(const std::vector<std::string>& args, size_t start,
                 const EntryIdentity& entry) {
  for (size_t i = start; i < args.size(); ++i) {
    if (IsPathOf(args[i], entry.program)) return true;
  }
  return false;
}

// The process runs `entry`'s program with its arguments, believed from
// whoever runs it.
bool RunsEntry(const ProcessFacts& facts, const EntryIdentity& entry,
               const Viewpoint& view) {
  if (!InOwnPidNamespace(facts, view)) return false;
  const size_t start = ProgramArgumentsStart(facts, entry, view);
  return start > 0 && HasArguments(facts.args, start, entry.arguments) &&
         (!entry.script || NamesScript(facts.args, start, entry));
}

// The log wrapper running the manager's program with its arguments.
bool RunsManagerUnderLogWrapper(const ProcessFacts& facts,
                                const PackageIdentity& identity,
                                const Viewpoint& view) {
  const EntryIdentity* manager = identity.Manager();
  return manager != nullptr && InOwnPidNamespace(facts, view) &&
         RunsFile(facts, identity.log_wrapper, view) &&
         facts.args.size() >= 2 && IsPathOf(facts.args[1], manager->program) &&
         HasArguments(facts.args, 2, manager->arguments);
}

}  // namespace

std::string_view WithoutDeletedMark(std::string_view path) {
  if (HasDeletedMark(path)) path.remove_suffix(kDeletedSuffix.size());
  return path;
}

bool RunsAs(const ProcessFacts& facts, uid_t uid) {
  return facts.real_uid == uid && facts.effective_uid == uid;
}

Verdict JudgeInstance(const ProcessFacts& facts, const EntryIdentity& entry,
                      const Viewpoint& view) {
  if (!RunsAs(facts, view.uid)) {
    // Another user's: only the file it runs is evidence. Its arguments
    // merely decide whether it is worth naming.
    return InOwnPidNamespace(facts, view) && entry.executable.found &&
                   facts.executable == entry.executable.id &&
                   HasArguments(facts.args, 1, entry.arguments) &&
                   (!entry.script || NamesScript(facts.args, 1, entry))
               ? Verdict::kOtherOwner
               : Verdict::kNotInstance;
  }
  return RunsEntry(facts, entry, view) ? Verdict::kInstance
                                       : Verdict::kNotInstance;
}

bool IsBlockingStart(const ProcessFacts& facts, const Viewpoint& view,
                     uid_t owner) {
  return RunsAs(facts, owner) && InOwnPidNamespace(facts, view) &&
         InOwnMountNamespace(facts, view) &&
         RunsFile(facts, view.own_program, view) &&
         WithoutDeletedMark(facts.executable_path) == view.own_program.resolved;
}

bool IsRecordedManager(const ProcessFacts& facts, const ProcessFacts* parent,
                       const PackageIdentity& identity, const Viewpoint& view,
                       uid_t record_owner) {
  if (!RunsAs(facts, record_owner) || !InOwnPidNamespace(facts, view)) {
    return false;
  }
  return (identity.Manager() && RunsEntry(facts, *identity.Manager(), view)) ||
         RunsManagerUnderLogWrapper(facts, identity, view) ||
         (parent != nullptr && facts.parent > 1 &&
          parent->pid == facts.parent &&
          IsBlockingStart(*parent, view, record_owner));
}

}  // namespace vorn
