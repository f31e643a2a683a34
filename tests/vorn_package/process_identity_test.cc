// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The identity rule as a table: each row changes facts of a process that is
// an instance (or a record's manager) and states the verdict. Plain structs
// only, so it runs anywhere (no root, no /proc, under an emulator).

#include "vorn_package/process_identity.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace vorn {
namespace {

constexpr uid_t kUs = 1000;
constexpr uid_t kOther = 2000;
constexpr ino_t kElsewhere = 9;  // a namespace or file not vorn_cli's

ProgramFile File(const std::string& path, ino_t inode) {
  return {path, path, {1, inode}, true};
}

// vorn_cli: uid 1000, namespaces {1, 1} and {1, 2}, an emulator (flag P).
const Viewpoint kView = {
    kUs, {1, 1}, {1, 2}, File("/opt/vorn/vorn_cli", 10), {{{1, 50}, 1}}};

// Entries: "/opt/vorn/pm --verbose", a "#!/bin/sh" script, python3 -m svc.
EntryIdentity Entry(const char* program, ino_t inode, ino_t runs,
                    std::vector<std::string> arguments) {
  return {"", File(program, inode),
          File(runs == inode ? program : "/bin/sh", runs), runs != inode,
          std::move(arguments)};
}
const EntryIdentity kManager = Entry("/opt/vorn/pm", 20, 20, {"--verbose"});
const EntryIdentity kScript = Entry("/opt/vorn/pm.sh", 21, 30, {});
const EntryIdentity kPython = Entry("/usr/bin/python3", 31, 31, {"-m", "svc"});

// An instance of kManager by uid 1000, with a switch vorn_cli added.
ProcessFacts Instance() {
  const std::vector<std::string> args = {"/opt/vorn/pm", "--async",
                                         "--verbose"};
  return {100,    50,     kUs,     kUs,     false, true,
          {1, 1}, {1, 2}, {1, 20}, args[0], "",    args};
}

using Change = std::function<void(ProcessFacts*)>;
const Change kOtherUser = [](ProcessFacts* f) {
  f->real_uid = f->effective_uid = kOther;
};
Change Exe(ino_t inode, const char* path = "/opt/vorn/other") {
  return [=](ProcessFacts* f) {
    f->executable = {1, inode};
    f->executable_path = path;
  };
}
Change Args(std::vector<std::string> args) {
  return [=](ProcessFacts* f) { f->args = args; };
}
const Change kOtherPidNamespace = [](ProcessFacts* f) {
  f->pid_namespace = {1, kElsewhere};
};
const Change kOtherMountNamespace = [](ProcessFacts* f) {
  f->mount_namespace = {1, kElsewhere};
};
const char kReplaced[] = "/opt/vorn/pm (deleted)";
const std::vector<std::string> kEmulated = {"/usr/bin/qemu-arm", "/opt/vorn/pm",
                                            "pm", "--verbose"};

ProcessFacts Changed(ProcessFacts facts, const std::vector<Change>& changes) {
  for (const Change& change : changes) change(&facts);
  return facts;
}

struct InstanceRow {
  const char* what;
  const EntryIdentity* entry;
  Verdict verdict;
  std::vector<Change> changes;
};
InstanceRow Row(const char* what, const EntryIdentity& entry, Verdict verdict,
                std::vector<Change> changes = {}) {
  return {what, &entry, verdict, std::move(changes)};
}

TEST(ProcessIdentityTest, InstancesOfAnEntry) {
  const Verdict kIs = Verdict::kInstance;
  const Verdict kNot = Verdict::kNotInstance;
  const Verdict kNamed = Verdict::kOtherOwner;
  const InstanceRow kRows[] = {
      Row("the program file, arguments in any order with others", kManager,
          kIs),
      Row("another PID namespace", kManager, kNot, {kOtherPidNamespace}),
      Row("another file at the program's path", kManager, kNot,
          {Exe(99, "/opt/vorn/pm")}),
      Row("the program replaced by an upgrade", kManager, kIs,
          {Exe(99, kReplaced)}),
      Row("a replaced program in another mount namespace", kManager, kNot,
          {Exe(99, kReplaced), kOtherMountNamespace}),
      Row("another user's instance", kManager, kNamed, {kOtherUser}),
      Row("another user's replaced program: its link's text is not believed",
          kManager, kNot, {kOtherUser, Exe(99, kReplaced)}),
      Row("a \"#!\" script run by its interpreter", kScript, kIs,
          {Exe(30), Args({"/bin/sh", "/opt/vorn/pm.sh"})}),
      Row("the interpreter given the script's path, not running it", kScript,
          kNot, {Exe(30), Args({"sh", "-c", "sleep 1", "/opt/vorn/pm"})}),
      Row("python3 -m svc", kPython, kIs,
          {Exe(31), Args({"python3", "-u", "-m", "svc"})}),
      Row("python3 with other arguments", kPython, kNot,
          {Exe(31), Args({"python3", "-c", "import time"})}),
      Row("the program under an ELF emulator", kManager, kIs,
          {Exe(50), Args(kEmulated)}),
      Row("a link to the program under an emulator", kManager, kNot,
          {Exe(50), Args({"qemu-arm", "/tmp/pm", "pm", "--verbose"})}),
      Row("another user's emulator", kManager, kNot,
          {Exe(50), Args(kEmulated), kOtherUser}),
  };
  for (const InstanceRow& row : kRows) {
    EXPECT_EQ(row.verdict, JudgeInstance(Changed(Instance(), row.changes),
                                         *row.entry, kView))
        << row.what;
  }
}

struct RecordRow {
  const char* what;
  uid_t owner;  // of the pid file
  bool manager;
  std::vector<Change> changes;         // to the recorded process
  std::vector<Change> parent_changes;  // to its parent
};
RecordRow Row(const char* what, uid_t owner, bool manager,
              std::vector<Change> changes = {},
              std::vector<Change> parent_changes = {}) {
  return {what, owner, manager, std::move(changes), std::move(parent_changes)};
}

TEST(ProcessIdentityTest, RecordedManager) {
  PackageIdentity identity;
  identity.entries = {kManager};
  identity.manager = 0;
  identity.log_wrapper = File("/bin/logshim", 40);
  // The parent: a blocking start of this vorn_cli by uid 1000.
  const ProcessFacts start = Changed(
      Instance(),
      {Exe(10, "/opt/vorn/vorn_cli"), [](ProcessFacts* f) { f->pid = 50; }});
  const Change kOrphan = [](ProcessFacts* f) { f->parent = 1; };
  const RecordRow kRows[] = {
      Row("the manager, run by the record's owner", kUs, true),
      Row("the manager, run by another than the record's owner", kOther, false),
      Row("the log wrapper running the manager", kUs, true,
          {kOrphan, Exe(40), Args({"logshim", "/opt/vorn/pm", "--verbose"})}),
      Row("the log wrapper running another program", kUs, false,
          {kOrphan, Exe(40), Args({"logshim", "/opt/vorn/x", "--verbose"})}),
      Row("another program, child of a blocking start", kUs, true, {Exe(77)}),
      Row("a child of another package's start (a hard link elsewhere)", kUs,
          false, {Exe(77)}, {Exe(10, "/srv/b/vorn_cli")}),
      Row("a child of a start in another mount namespace", kUs, false,
          {Exe(77)}, {kOtherMountNamespace}),
      Row("a child of a start run by another user", kUs, false, {Exe(77)},
          {kOtherUser}),
  };
  for (const RecordRow& row : kRows) {
    ProcessFacts parent = Changed(start, row.parent_changes);
    EXPECT_EQ(row.manager,
              IsRecordedManager(Changed(Instance(), row.changes), &parent,
                                identity, kView, row.owner))
        << row.what;
  }
}

}  // namespace
}  // namespace vorn
