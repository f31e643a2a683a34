// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The identity rule as a table: each row changes one fact of a process that
// is an instance, or a record's manager, and states the verdict. Plain
// structs only, so it runs anywhere (no root, no /proc, under an emulator).

#include "vorn_package/process_identity.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace vorn {
namespace {

constexpr uid_t kUs = 1000;
constexpr uid_t kOther = 2000;

ProgramFile File(const std::string& path, ino_t inode) {
  return {path, path, {1, inode}, true};
}

// vorn_cli: uid 1000, namespaces {1, 1} and {1, 2}, /opt/vorn/vorn_cli, one
// emulator that keeps argv[0] (flag P).
Viewpoint View() {
  Viewpoint view;
  view.uid = kUs;
  view.pid_namespace = {1, 1};
  view.mount_namespace = {1, 2};
  view.own_program = File("/opt/vorn/vorn_cli", 10);
  view.emulators = {{{1, 50}, true}};
  return view;
}

// The entries: /opt/vorn/pm --verbose; a "#!/bin/sh" script; python3 -m svc.
EntryIdentity Manager() {
  EntryIdentity entry{"process_manager", File("/opt/vorn/pm", 20),
                      File("/opt/vorn/pm", 20), false, {"--verbose"}};
  return entry;
}
EntryIdentity Script() {
  return {"helper", File("/opt/vorn/pm.sh", 21), File("/bin/sh", 30), true, {}};
}
EntryIdentity Python() {
  return {"svc", File("/usr/bin/python3", 31), File("/usr/bin/python3", 31),
          false, {"-m", "svc"}};
}

// An instance of Manager() run by uid 1000, with a switch vorn_cli added.
ProcessFacts Instance() {
  ProcessFacts facts;
  facts.pid = 100;
  facts.parent = 50;
  facts.real_uid = facts.effective_uid = kUs;
  facts.examined = true;
  facts.pid_namespace = {1, 1};
  facts.mount_namespace = {1, 2};
  facts.executable = {1, 20};
  facts.executable_path = "/opt/vorn/pm";
  facts.args = {"/opt/vorn/pm", "--async", "--verbose"};
  return facts;
}

using Change = std::function<void(ProcessFacts*)>;

TEST(ProcessIdentityTest, InstancesOfAnEntry) {
  const struct {
    const char* what;
    EntryIdentity entry;
    Change change;
    Verdict verdict;
  } kRows[] = {
      {"the program file, arguments in any order with others beside",
       Manager(), [](ProcessFacts*) {}, Verdict::kInstance},
      {"another PID namespace", Manager(),
       [](ProcessFacts* f) { f->pid_namespace = {1, 9}; },
       Verdict::kNotInstance},
      {"another file at the program's path", Manager(),
       [](ProcessFacts* f) { f->executable = {1, 99}; }, Verdict::kNotInstance},
      {"the program replaced by an upgrade", Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 99};
         f->executable_path = "/opt/vorn/pm (deleted)";
       },
       Verdict::kInstance},
      {"a replaced program in another mount namespace", Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 99};
         f->executable_path = "/opt/vorn/pm (deleted)";
         f->mount_namespace = {1, 9};
       },
       Verdict::kNotInstance},
      {"a configured argument missing", Manager(),
       [](ProcessFacts* f) { f->args.pop_back(); }, Verdict::kNotInstance},
      {"another user's instance", Manager(),
       [](ProcessFacts* f) { f->real_uid = f->effective_uid = kOther; },
       Verdict::kOtherOwner},
      {"set-uid to us from another user", Manager(),
       [](ProcessFacts* f) { f->real_uid = kOther; }, Verdict::kOtherOwner},
      {"another user's replaced program (its link's text is not believed)",
       Manager(),
       [](ProcessFacts* f) {
         f->real_uid = f->effective_uid = kOther;
         f->executable = {1, 99};
         f->executable_path = "/opt/vorn/pm (deleted)";
       },
       Verdict::kNotInstance},
      {"another user's process that cannot be examined", Manager(),
       [](ProcessFacts* f) {
         f->real_uid = f->effective_uid = kOther;
         f->examined = false;
       },
       Verdict::kNotInstance},
      {"a \"#!\" script run by its interpreter", Script(),
       [](ProcessFacts* f) {
         f->executable = {1, 30};
         f->args = {"/bin/sh", "/opt/vorn/pm.sh"};
       },
       Verdict::kInstance},
      {"the interpreter given the script's path but not running it",
       Script(),
       [](ProcessFacts* f) {
         f->executable = {1, 30};
         f->args = {"/bin/sh", "-c", "sleep 1", "/opt/vorn/pm"};
       },
       Verdict::kNotInstance},
      {"python3 -m svc", Python(),
       [](ProcessFacts* f) {
         f->executable = {1, 31};
         f->args = {"python3", "-u", "-m", "svc"};
       },
       Verdict::kInstance},
      {"python3 with other arguments", Python(),
       [](ProcessFacts* f) {
         f->executable = {1, 31};
         f->args = {"python3", "-c", "import time"};
       },
       Verdict::kNotInstance},
      {"the program under an ELF emulator", Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 50};
         f->args = {"/usr/bin/qemu-arm", "/opt/vorn/pm", "pm", "--verbose"};
       },
       Verdict::kInstance},
      {"a link to the program under an emulator", Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 50};
         f->args = {"/usr/bin/qemu-arm", "/tmp/pm", "pm", "--verbose"};
       },
       Verdict::kNotInstance},
      {"a program path relative to its working folder under an emulator",
       Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 50};
         f->working_folder = "/opt/vorn";
         f->args = {"qemu-arm", "pm", "pm", "--verbose"};
       },
       Verdict::kInstance},
      {"the program under an emulator in another mount namespace", Manager(),
       [](ProcessFacts* f) {
         f->executable = {1, 50};
         f->mount_namespace = {1, 9};
         f->args = {"/usr/bin/qemu-arm", "/opt/vorn/pm", "pm", "--verbose"};
       },
       Verdict::kNotInstance},
      {"another user's emulator", Manager(),
       [](ProcessFacts* f) {
         f->real_uid = f->effective_uid = kOther;
         f->executable = {1, 50};
         f->args = {"/usr/bin/qemu-arm", "/opt/vorn/pm", "pm", "--verbose"};
       },
       Verdict::kNotInstance},
  };
  for (const auto& row : kRows) {
    ProcessFacts facts = Instance();
    row.change(&facts);
    EXPECT_EQ(row.verdict, JudgeInstance(facts, row.entry, View())) << row.what;
  }
}

TEST(ProcessIdentityTest, RecordedManager) {
  PackageIdentity identity;
  identity.manager = Manager();
  identity.log_wrapper = File("/bin/logshim", 40);
  // The parent: a blocking start of this vorn_cli, run by uid 1000.
  ProcessFacts start = Instance();
  start.pid = 50;
  start.executable = {1, 10};
  start.executable_path = "/opt/vorn/vorn_cli";
  const struct {
    const char* what;
    Change change;         // to the recorded process
    Change parent_change;  // to its parent
    uid_t owner;           // of the pid file
    bool manager;
  } kRows[] = {
      {"the manager, run by the record's owner", [](ProcessFacts*) {},
       [](ProcessFacts*) {}, kUs, true},
      {"the manager, run by another than the record's owner",
       [](ProcessFacts*) {}, [](ProcessFacts*) {}, kOther, false},
      {"the log wrapper running the manager",
       [](ProcessFacts* f) {
         f->parent = 1;
         f->executable = {1, 40};
         f->args = {"/bin/logshim", "/opt/vorn/pm", "--verbose"};
       },
       [](ProcessFacts*) {}, kUs, true},
      {"the log wrapper running another program",
       [](ProcessFacts* f) {
         f->parent = 1;
         f->executable = {1, 40};
         f->args = {"/bin/logshim", "/opt/vorn/other", "--verbose"};
       },
       [](ProcessFacts*) {}, kUs, false},
      {"another program, child of a blocking start",
       [](ProcessFacts* f) { f->executable = {1, 77}; }, [](ProcessFacts*) {},
       kUs, true},
      {"a child of another package's start (a hard link elsewhere)",
       [](ProcessFacts* f) { f->executable = {1, 77}; },
       [](ProcessFacts* p) { p->executable_path = "/srv/b/vorn_cli"; }, kUs,
       false},
      {"a child of a start in another mount namespace",
       [](ProcessFacts* f) { f->executable = {1, 77}; },
       [](ProcessFacts* p) { p->mount_namespace = {1, 9}; }, kUs, false},
      {"a child of a start run by another user",
       [](ProcessFacts* f) { f->executable = {1, 77}; },
       [](ProcessFacts* p) { p->real_uid = p->effective_uid = kOther; }, kUs,
       false},
  };
  for (const auto& row : kRows) {
    ProcessFacts facts = Instance();
    ProcessFacts parent = start;
    row.change(&facts);
    row.parent_change(&parent);
    EXPECT_EQ(row.manager,
              IsRecordedManager(facts, &parent, identity, View(), row.owner))
        << row.what;
  }
}

}  // namespace
}  // namespace vorn
