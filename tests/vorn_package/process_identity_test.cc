// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The identity rule as a table: each row changes an instance's facts and
// states the verdict. Plain structs only: no root, no /proc, any emulator.

#include "vorn_package/process_identity.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace vorn {
namespace {

// Uids for the user running vorn_cli and for a different user; rows that switch to kOther expect a
// different verdict for the same program.
constexpr uid_t kUs = 1000;
constexpr uid_t kOther = 2000;
constexpr ino_t kElsewhere = 9;  // a namespace or file not vorn_cli's

// Both path fields get the same text, and the file's identity is device 1 with the given inode, so
// two Files are the same file exactly when their inodes match; the last field is set true for
// every file built here.
ProgramFile File(const std::string& path, ino_t inode) {
  return {path, path, {1, inode}, true};
}

// vorn_cli: uid 1000, namespaces {1, 1} and {1, 2}, an emulator (flag P).
const Viewpoint kView = {
    kUs, {1, 1}, {1, 2}, File("/opt/vorn/vorn_cli", 10), {{{1, 50}, 1}}};

// Entries: "/opt/vorn/pm --verbose", a "#!/bin/sh" script, python3 -m svc.
EntryIdentity Entry(const char* program, ino_t inode, ino_t runs,
                    std::vector<std::string> arguments) {
  // When runs equals inode, the program is executed directly, so its own file is also the
  // executable and the flag is false. Otherwise the executable is /bin/sh with inode runs and the
  // flag is true. For example, kScript has inode 21 and runs 30, so it runs as /bin/sh at inode
  // 30.
  return {"", File(program, inode),
          File(runs == inode ? program : "/bin/sh", runs), runs != inode,
          std::move(arguments)};
}
// Facts() describes an instance of this entry: its executable is inode 20 and its arguments
// include --verbose.
const EntryIdentity kManager = Entry("/opt/vorn/pm", 20, 20, {"--verbose"});
const EntryIdentity kScript = Entry("/opt/vorn/pm.sh", 21, 30, {});
const EntryIdentity kPython = Entry("/usr/bin/python3", 31, 31, {"-m", "svc"});
// "--log=${DIR_HOME}/pm.log": the folder is whoever started it's own.
const EntryIdentity kLogged =
    Entry("/opt/vorn/pm", 20, 20, {std::string("--log=\0/pm.log", 14)});

// An instance of kManager by uid 1000, with a switch vorn_cli added; each
// change below returns the changed facts.
struct Facts : ProcessFacts {
  // The values are positional, so they must follow ProcessFacts' field order: pid 100, parent 50
  // (the pid RecordedManager gives the start), uid 1000 twice, the same two namespaces as kView,
  // and kManager's file at inode 20. The arguments carry --async before --verbose, so a match
  // cannot depend on position.
  Facts()
      : ProcessFacts{100,     50,
                     kUs,     kUs,
                     false,   true,
                     {1, 1},  {1, 2},
                     {1, 20}, "/opt/vorn/pm",
                     "",      {"/opt/vorn/pm", "--async", "--verbose"}} {}
  // Real and effective uid change together, so a row tests a plain process of another user and not
  // a setuid one.
  Facts& User(uid_t uid) {
    real_uid = effective_uid = uid;
    return *this;
  }
  // The default path differs from the program's, so a row that changes only the inode also changes
  // the path text; rows that pass kReplaced keep the program's path with the deleted mark.
  Facts& Exe(ino_t inode, const char* path = "/opt/vorn/other") {
    executable = {1, inode};
    executable_path = path;
    return *this;
  }
  Facts& Args(std::vector<std::string> to) {
    args = std::move(to);
    return *this;
  }
  // kElsewhere differs from both of kView's namespace inodes, 1 and 2.
  Facts& OtherPidNamespace() {
    pid_namespace = {1, kElsewhere};
    return *this;
  }
  Facts& OtherMountNamespace() {
    mount_namespace = {1, kElsewhere};
    return *this;
  }
  // Parent pid 1 is init's, as for a process whose starter has exited.
  Facts& Orphan() {
    parent = 1;
    return *this;
  }
};
// The parent of a blocking start's manager: this vorn_cli run by uid 1000.
Facts Start() { return Facts().Exe(10, "/opt/vorn/vorn_cli"); }
// The text Linux shows for an executable whose file was removed or replaced; rows pair it with
// inode 99, which is not the program's 20.
const char kReplaced[] = "/opt/vorn/pm (deleted)";
// The second element is the program's full path, and rows set the executable to inode 50, the
// emulator file listed in kView.
const std::vector<std::string> kEmulated = {"/usr/bin/qemu-arm", "/opt/vorn/pm",
                                            "pm", "--verbose"};

TEST(ProcessIdentityTest, InstancesOfAnEntry) {
  const Verdict kIs = Verdict::kInstance;
  const Verdict kNot = Verdict::kNotInstance;
  const Verdict kNamed = Verdict::kOtherOwner;
  // entry defaults to kManager, so only the script and python rows name their own.
  const struct {
    const char* what;
    Verdict verdict;
    ProcessFacts facts;
    const EntryIdentity* entry = &kManager;
  } kRows[] = {
      {"the program file, arguments in any order with others", kIs, Facts()},
      {"another PID namespace", kNot, Facts().OtherPidNamespace()},
      {"another file at the program's path", kNot,
       Facts().Exe(99, "/opt/vorn/pm")},
      {"the program replaced by an upgrade", kIs, Facts().Exe(99, kReplaced)},
      {"a replaced program in another mount namespace", kNot,
       Facts().Exe(99, kReplaced).OtherMountNamespace()},
      {"another user's instance", kNamed, Facts().User(kOther)},
      {"another user's replaced program: its link's text is not believed", kNot,
       Facts().User(kOther).Exe(99, kReplaced)},
      {"a \"#!\" script run by its interpreter", kIs,
       Facts().Exe(30).Args({"/bin/sh", "/opt/vorn/pm.sh"}), &kScript},
      {"the interpreter given the script's path, not running it", kNot,
       Facts().Exe(30).Args({"sh", "-c", "sleep 1", "/opt/vorn/pm"}), &kScript},
      {"python3 -m svc", kIs,
       Facts().Exe(31).Args({"python3", "-u", "-m", "svc"}), &kPython},
      {"python3 with other arguments", kNot,
       Facts().Exe(31).Args({"python3", "-c", "import time"}), &kPython},
      {"the program under an ELF emulator", kIs,
       Facts().Exe(50).Args(kEmulated)},
      {"a link to the program under an emulator", kNot,
       Facts().Exe(50).Args({"qemu-arm", "/tmp/pm", "pm", "--verbose"})},
      {"another user's emulator", kNot,
       Facts().Exe(50).Args(kEmulated).User(kOther)},
      {"a log in the starter's home", kIs,
       Facts().Args({"/opt/vorn/pm", "--log=/var/lib/vorn/pm.log"}), &kLogged},
      {"a log of another name in a home", kNot,
       Facts().Args({"/opt/vorn/pm", "--log=/var/lib/vorn/pm.log.1"}),
       &kLogged},
  };
  // Every row is judged from the same kView; what names the failing row.
  for (const auto& row : kRows) {
    EXPECT_EQ(row.verdict, JudgeInstance(row.facts, *row.entry, kView))
        << row.what;
  }
}

TEST(ProcessIdentityTest, RecordedManager) {
  // The only entry is kManager, and the log wrapper is inode 40, which is the executable in the
  // wrapper rows.
  const PackageIdentity identity = {{kManager}, 0, File("/bin/logshim", 40)};
  const struct {
    const char* what;
    uid_t owner;  // of the pid file
    bool manager;
    // By default the process is an instance of kManager and its parent is the vorn_cli start.
    ProcessFacts facts = Facts();
    ProcessFacts parent = Start();
  } kRows[] = {
      {"the manager, run by the record's owner", kUs, true},
      {"the manager, run by another than the record's owner", kOther, false},
      {"the log wrapper running the manager", kUs, true,
       Facts().Orphan().Exe(40).Args({"logshim", "/opt/vorn/pm", "--verbose"})},
      {"the log wrapper running another program", kUs, false,
       Facts().Orphan().Exe(40).Args({"logshim", "/opt/vorn/x", "--verbose"})},
      {"another program, child of a blocking start", kUs, true,
       Facts().Exe(77)},
      {"a child of another package's start (a hard link elsewhere)", kUs, false,
       Facts().Exe(77), Start().Exe(10, "/srv/b/vorn_cli")},
      {"a child of a start in another mount namespace", kUs, false,
       Facts().Exe(77), Start().OtherMountNamespace()},
      {"a child of a start run by another user", kUs, false, Facts().Exe(77),
       Start().User(kOther)},
  };
  for (const auto& row : kRows) {
    // Start() builds on Facts(), so its pid is 100; setting it to 50 makes it the parent the facts
    // name.
    ProcessFacts parent = row.parent;
    parent.pid = 50;
    EXPECT_EQ(row.manager,
              IsRecordedManager(row.facts, &parent, identity, kView, row.owner))
        << row.what;
  }
}

}  // namespace
}  // namespace vorn
