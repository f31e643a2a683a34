// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Unit tests of the pid file, the trust placed in a recorded pid, and child
// launching, in this process (the commands themselves are tested end to end
// in start_test, stop_kill_test and process_control_slow_test).

#include "vorn_package/process_manager_control.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/files/command_line.h"
#include "base/files/process.h"
#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "vorn_package/child_launch.h"
#include "vorn_package/process_facts.h"

namespace vorn {
namespace {

using test::ScopedLogCapture;

// Each test gets one temporary folder for the pid file and another as vorn_cli's folder with
// process.json. Its context's command line points the pid path switch at the file, and a forked
// child stays alive until TearDown.
class PidFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    pid_path_ = dir_.Path("pm.pid");
    // The pid path comes only from this switch, so every store, read and delete in these tests
    // uses pid_path_.
    context_.command_line.ParseArgumentVector(
        {"vorn_cli", "--process-manager-pid-path=" + pid_path_});
    // process.json is looked up in exe_dir, which is why it is written into exe_ and why removing
    // it there changes what a read can tell.
    context_.exe_dir = base::FilePath(exe_.path());
    // The child loops on pause forever, so a record holding live_ names a live process whose
    // program process.json lists as the manager.
    live_ = fork();  // a live process of this program, not this process
    if (live_ == 0)
      for (;;) pause();
    // process.json names the program the child runs as the manager's.
    ASSERT_TRUE(
        test::WriteFile(exe_.Path("process.json"),
                        R"([{"name": "process_manager", "command": [")" +
                            LiveExecutable() + R"("]}])"));
  }
  // waitpid reaps the child, so no zombie stays behind after the test.
  void TearDown() override {
    kill(live_, SIGKILL);
    waitpid(live_, nullptr, 0);
  }

  // A new Package is built for each read, so a read after process.json is removed starts from a
  // new Package.
  ProcessManagerRecord Read(bool log_errors) {
    Package package(context_);
    return ReadProcessManagerRecord(&package, log_errors);
  }

  // The program the forked child runs: this test's natively, the
  // emulator's under qemu-arm.
  std::string LiveExecutable() const {
    std::string path;
    base::GetProcessExecutablePath(live_, &path);
    return path;
  }

  test::ScopedTempDir dir_;
  test::ScopedTempDir exe_;  // vorn_cli's folder, with process.json
  std::string pid_path_;
  PackageContext context_;  // vorn_cli's line: the pid path switch
  pid_t live_ = 0;
};

// 2147483647 is the largest 32-bit signed int, so 2147483648 overflows and must be rejected;
// whitespace, a newline, hex, signs alone and zero are rejected too.
TEST(PidFileContentTest, AcceptsPositiveDecimalPidsOnly) {
  pid_t pid = 0;
  EXPECT_TRUE(ParsePidFileContent("1", &pid));
  EXPECT_EQ(1, pid);
  EXPECT_TRUE(ParsePidFileContent("+12", &pid));
  EXPECT_EQ(12, pid);
  EXPECT_TRUE(ParsePidFileContent("2147483647", &pid));
  EXPECT_EQ(2147483647, pid);
  // 0 and negative pids reach process groups or every process.
  for (const char* bad :
       {"0", "-1", "+0", "-0", "-12", "-2147483648", "", "12\n", " 12", "12 ",
        "2147483648", "1a", "0x10", "+", "-"}) {
    // pid is reset before each input, so the check that follows shows a rejected parse leaves the
    // output untouched.
    pid = 77;
    EXPECT_FALSE(ParsePidFileContent(bad, &pid)) << "'" << bad << "'";
    EXPECT_EQ(77, pid) << bad;
  }
}

TEST_F(PidFileTest, StoreWritesDecimalTextWithMode0644WhateverTheUmask) {
  // With umask 0 nothing is masked off, so a 0644 mode must come from the store itself; the old
  // umask is restored before any assertion can end the test.
  mode_t old_umask = umask(0);
  EXPECT_TRUE(StoreProcessManagerPid(context_, 4321));
  umask(old_umask);
  EXPECT_EQ("4321", test::ReadFile(pid_path_));
  struct stat info;
  ASSERT_EQ(0, stat(pid_path_.c_str(), &info));
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
  // bits.
  EXPECT_EQ(0644u, info.st_mode & 07777);

  // An existing file is truncated and gets the mode too.
  ASSERT_EQ(0, chmod(pid_path_.c_str(), 0666));
  // Going from "4321" to "7" shows truncation: without it "7321" would remain; the mode is also
  // brought back from 0666.
  EXPECT_TRUE(StoreProcessManagerPid(context_, 7));
  EXPECT_EQ("7", test::ReadFile(pid_path_));
  ASSERT_EQ(0, stat(pid_path_.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);
}

// The only name listed afterwards is the directory itself, so a failed store leaves no other file
// in the folder.
TEST_F(PidFileTest, StoreOverADirectoryFailsAndLeavesNothingBehind) {
  ASSERT_EQ(0, mkdir(pid_path_.c_str(), 0755));
  ScopedLogCapture capture;
  EXPECT_FALSE(StoreProcessManagerPid(context_, 55));
  EXPECT_TRUE(capture.Has(logging::LOG_ERROR,
                          "Cannot store PID of process manager: pid=55, "
                          "pid_path=" +
                              pid_path_));
  EXPECT_EQ(std::vector<std::string>{"pm.pid"},
            test::ListDirectory(dir_.path()));
}

TEST_F(PidFileTest, StoreTakesTheLongestFileNameAFolderHolds) {
  // A name of NAME_MAX bytes is the longest one path component may have; the store must still
  // succeed with it.
  const std::string longest = dir_.Path(std::string(NAME_MAX, 'p'));
  PackageContext context;
  context.command_line.ParseArgumentVector(
      {"vorn_cli", "--process-manager-pid-path=" + longest});
  EXPECT_TRUE(StoreProcessManagerPid(context, 42));
  EXPECT_EQ("42", test::ReadFile(longest));
}

// Deleting when there is no file counts as success; a directory that is not empty cannot be
// removed, so that delete fails and logs.
TEST_F(PidFileTest, DeleteSucceedsWithoutAFileAndReportsAFailure) {
  EXPECT_TRUE(DeleteProcessManagerPidFile(context_));
  ASSERT_TRUE(test::WriteFile(pid_path_, "1"));
  EXPECT_TRUE(DeleteProcessManagerPidFile(context_));
  EXPECT_NE(0, access(pid_path_.c_str(), F_OK));

  ASSERT_EQ(0, mkdir(pid_path_.c_str(), 0755));
  ASSERT_TRUE(test::WriteFile(pid_path_ + "/inside", "x"));
  ScopedLogCapture capture;
  EXPECT_FALSE(DeleteProcessManagerPidFile(context_));
  EXPECT_TRUE(capture.Has(logging::LOG_ERROR,
                          "Cannot delete pid file: path=" + pid_path_));
}

// The same record reads as kRunning, then kUnknown once process.json is gone, then kGone once the
// child is reaped, and none of these three logs anything, even with log_errors true.
TEST_F(PidFileTest, ReadOnlyReadsAndTellsRunningUnknownAndGone) {
  ASSERT_TRUE(StoreProcessManagerPid(context_, live_));
  EXPECT_EQ(RecordStatus::kRunning, Read(true).status);
  ScopedLogCapture capture;
  // Without process.json a live record cannot be identified.
  ASSERT_EQ(0, unlink(exe_.Path("process.json").c_str()));
  EXPECT_EQ(RecordStatus::kUnknown, Read(true).status);
  kill(live_, SIGKILL);
  waitpid(live_, nullptr, 0);
  EXPECT_EQ(RecordStatus::kGone, Read(true).status);
  EXPECT_TRUE(capture.messages().empty()) << capture.Texts();
  // Deleting a stale record is the caller's step, not the reader's.
  EXPECT_EQ(std::to_string(live_), test::ReadFile(pid_path_));
}

// A missing file reads as kMissing either way, but is logged only when log_errors is true.
TEST_F(PidFileTest, ReadLogsUnreadableAndInvalidFilesOnlyWhenAsked) {
  ScopedLogCapture capture;
  EXPECT_EQ(RecordStatus::kMissing, Read(false).status);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(RecordStatus::kMissing, Read(true).status);
  EXPECT_TRUE(
      capture.Has(logging::LOG_ERROR,
                  "Cannot read PID of process manager: path=" + pid_path_));

  // Another program's bytes reach the log escaped.
  for (const char* content : {"0", "-1", "12\n", "abc", "\x1b[2J"}) {
    // Each content reads as kInvalid both ways, is logged escaped only when asked, and stays in
    // the file unchanged.
    capture.Clear();
    ASSERT_TRUE(test::WriteFile(pid_path_, content));
    EXPECT_EQ(RecordStatus::kInvalid, Read(false).status);
    EXPECT_TRUE(capture.messages().empty()) << content;
    EXPECT_EQ(RecordStatus::kInvalid, Read(true).status);
    EXPECT_TRUE(
        capture.Has(logging::LOG_ERROR,
                    "Invalid pid: pid=" + logging::EscapeForLog(content) +
                        ", path=" + pid_path_))
        << content;
    // An invalid file is left where it is.
    EXPECT_EQ(content, test::ReadFile(pid_path_));
  }
}

// Each row spoils one thing and then mends it, and a clean read must follow, so each condition is
// checked by itself.
TEST_F(PidFileTest, RootDoesNotTrustARecordOthersCouldHaveWrittenOrSwapped) {
  if (geteuid() != 0) GTEST_SKIP() << "the check applies to root only";
  ASSERT_TRUE(StoreProcessManagerPid(context_, live_));
  // A second hard link to the record, kept in the same folder.
  const std::string kept = pid_path_ + ".kept";
  // Each row spoils the record or its folder, and a second call puts it back.
  const struct {
    const char* what;
    std::function<int()> spoil;
    std::function<int()> mend;
  } kCases[] = {
      {"file writable by group", [&] { return chmod(pid_path_.c_str(), 0664); },
       [&] { return chmod(pid_path_.c_str(), 0644); }},
      {"file of another user",
       [&] { return chown(pid_path_.c_str(), 65534, 65534); },
       [&] { return chown(pid_path_.c_str(), 0, 0); }},
      // A second name kept elsewhere could put an old record back later.
      {"second name", [&] { return link(pid_path_.c_str(), kept.c_str()); },
       [&] { return unlink(kept.c_str()); }},
      {"folder others may write",
       [&] { return chmod(dir_.path().c_str(), 0777); },
       [&] { return chmod(dir_.path().c_str(), 0700); }},
      {"folder of another user",
       [&] { return chown(dir_.path().c_str(), 65534, 65534); },
       [&] { return chown(dir_.path().c_str(), 0, 0); }},
  };
  for (const auto& row : kCases) {
    ASSERT_EQ(0, row.spoil()) << row.what;
    ScopedLogCapture capture;
    EXPECT_EQ(RecordStatus::kInvalid, Read(true).status) << row.what;
    EXPECT_TRUE(capture.Has(
        logging::LOG_ERROR,
        "Invalid pid: pid=" + std::to_string(live_) + ", path=" + pid_path_))
        << row.what;
    ASSERT_EQ(0, row.mend()) << row.what;
    // Reading with log_errors false after mending checks the status only.
    EXPECT_EQ(RecordStatus::kRunning, Read(false).status) << row.what;
  }
  // A sticky folder that others may write is /tmp's way: nobody can swap
  // root's file there.
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 01777));
  EXPECT_EQ(RecordStatus::kRunning, Read(false).status);
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0700));
}

// Two configs are named process_manager; the first, a script, is expected as the manager.
TEST(ProcessIdentityTest, ScriptsRunUnderTheirInterpreterAndTheFirstManager) {
  test::ScopedTempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string script = dir.Path("pm.sh");
  ASSERT_TRUE(test::WriteFile(script, "#!/bin/sh -e\nexec sleep 1\n"));
  std::vector<ProcessConfig> configs(2);
  configs[0].command_line.ParseArgumentVector({script, "--x", "plain"});
  configs[1].command_line.ParseArgumentVector({"/bin/cat"});
  configs[0].name = configs[1].name = "process_manager";
  PackageIdentity identity =
      MakePackageIdentity(configs, base::FilePath(" /bin/logshim "));
  const EntryIdentity* manager = identity.Manager();
  ASSERT_TRUE(manager);
  // The program keeps the script's path, while the executable is the interpreter from its "#!"
  // line (its "-e" is dropped), flagged as a script.
  EXPECT_EQ(script, manager->program.path);
  EXPECT_TRUE(manager->executable.found &&
              manager->executable.path == "/bin/sh" && manager->script);
  // The arguments leave out the program path; the log wrapper path loses its surrounding spaces.
  EXPECT_EQ((std::vector<std::string>{"--x", "plain"}), manager->arguments);
  EXPECT_EQ("/bin/logshim", identity.log_wrapper.path);
}

// Helpers for building command lines and running a launched child to its end.
class ChildLaunchTest : public testing::Test {
 protected:
  static base::ParsedCommandLine Line(const base::StringVector& argv) {
    base::ParsedCommandLine line;
    line.ParseArgumentVector(argv);
    return line;
  }

  static int RunToEnd(const base::ParsedCommandLine& line,
                      const std::string& wrapper, bool* wrapped) {
    base::ProcessHandle child =
        LaunchChild("test_child", line, base::FilePath(wrapper), wrapped);
    EXPECT_TRUE(child.IsValid());
    // -100 is not among the codes these tests expect, so a wait that never sets it shows up.
    int exit_code = -100;
    EXPECT_TRUE(child.WaitForProcessExit(&exit_code));
    return exit_code;
  }
};

// Switches come before plain arguments in the elements: "plain" moves after "--b", and the wrapper
// goes in front of them all.
TEST_F(ChildLaunchTest, WrapperPrecedesTheWholeArgumentVector) {
  bool wrapped = false;
  base::ParsedCommandLine line =
      ApplyLoggingWrapper(Line({"/opt/pm", "--a=1", "plain", "--b"}),
                          base::FilePath("/usr/bin/env"), &wrapped);
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(
      (base::StringVector{"/usr/bin/env", "/opt/pm", "--a=1", "--b", "plain"}),
      line.elements());
}

TEST_F(ChildLaunchTest, MissingWrapperIsReportedAndEmptyOneIsSilent) {
  ScopedLogCapture capture;
  // wrapped starts true in both cases, so the false afterwards shows each call clears it.
  bool wrapped = true;
  base::ParsedCommandLine original = Line({"/opt/pm", "--a"});
  EXPECT_EQ(original.elements(),
            ApplyLoggingWrapper(original, base::FilePath("/no/such/logshim"),
                                &wrapped)
                .elements());
  EXPECT_FALSE(wrapped);
  EXPECT_TRUE(capture.Has(
      logging::LOG_ERROR,
      "Log wrapper executable not valid. Ignoring it: /no/such/logshim"));

  capture.Clear();
  wrapped = true;
  EXPECT_EQ(
      original.elements(),
      ApplyLoggingWrapper(original, base::FilePath(), &wrapped).elements());
  EXPECT_FALSE(wrapped);
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(ChildLaunchTest, ChildRunsThroughTheWrapperAndPathLookup) {
  ScopedLogCapture capture;
  bool wrapped = false;
  // "sh" is found along PATH, by env here and by execvp without a wrapper.
  EXPECT_EQ(4,
            RunToEnd(Line({"sh", "-c", "exit 4"}), "/usr/bin/env", &wrapped));
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(capture.Has(logging::LOG_INFO,
                          "Run test_child: /usr/bin/env sh -c exit 4"));

  EXPECT_EQ(5, RunToEnd(Line({"sh", "-c", "exit 5"}), "", &wrapped));
  EXPECT_FALSE(wrapped);
}

// 127 is the exit status for a command that could not be run; wrapped starts true to show an empty
// wrapper clears it.
TEST_F(ChildLaunchTest, FailedExecEndsTheChildWith127) {
  bool wrapped = true;
  EXPECT_EQ(127, RunToEnd(Line({"/no/such/program", "--x"}), "", &wrapped));
  EXPECT_FALSE(wrapped);
}

// The shell kills itself with signal 9, so there is no exit status, and -1 stands for ending by a
// signal.
TEST_F(ChildLaunchTest, ChildEndedBySignalGivesMinusOne) {
  bool wrapped = false;
  EXPECT_EQ(-1, RunToEnd(Line({"sh", "-c", "kill -9 $$"}), "", &wrapped));
}

}  // namespace
}  // namespace vorn
