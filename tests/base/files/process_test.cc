// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace base {
namespace {

using vorn::test::ScopedTempDir;

// Starts `argv` as a direct child (not through the test's child runner) so
// the test itself reaps it. Returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) {
    pointers.push_back(const_cast<char*>(arg.c_str()));
  }
  pointers.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

class ProcessTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  // A copy of `program` named `name` plus this test's pid.
  std::string CopyProgram(const std::string& program, const std::string& name) {
    std::string path = dir_.Path(name + "_" + std::to_string(getpid()));
    EXPECT_TRUE(vorn::test::CopyFile(program, path));
    return path;
  }

  // Waits until the exec of `pid` has replaced the forked test image.
  void AwaitExec(pid_t pid, const std::string& path) {
    std::string target;
    for (int i = 0; i < 500; ++i) {
      if (GetProcessExecutablePath(pid, &target) && target == path) return;
      usleep(10000);
    }
    ADD_FAILURE() << "child " << pid << " never ran " << path;
  }

  ScopedTempDir dir_;
};

TEST_F(ProcessTest, WaitReportsTheExitStatus) {
  pid_t pid = Spawn({"/bin/sh", "-c", "exit 3"});
  ASSERT_GT(pid, 0);
  int exit_code = 0;
  bool got = false;
  EXPECT_TRUE(ProcessHandle(pid).WaitForProcessExit(&exit_code, &got));
  EXPECT_EQ(3, exit_code);
  EXPECT_TRUE(got);
}

TEST_F(ProcessTest, WaitReportsMinusOneForASignal) {
  pid_t pid = Spawn({"/bin/sleep", "30"});
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, kill(pid, SIGKILL));
  int exit_code = 0;
  EXPECT_TRUE(ProcessHandle(pid).WaitForProcessExit(&exit_code));
  EXPECT_EQ(-1, exit_code);
}

TEST_F(ProcessTest, WaitRefusesTheCallerAndStrangers) {
  int exit_code = 42;
  bool got = true;
  EXPECT_FALSE(ProcessHandle(getpid()).WaitForProcessExit(&exit_code, &got));
  EXPECT_FALSE(got);
  // The test's parent is alive and has a parent of its own, but is not our
  // child: the wait fails.
  pid_t parent = getppid();
  std::string stat =
      vorn::test::ReadFile("/proc/" + std::to_string(parent) + "/stat");
  if (parent > 1 && stat.find(") ") != std::string::npos &&
      stat.substr(stat.rfind(')') + 4, 2) != "0 ") {
    EXPECT_FALSE(ProcessHandle(parent).WaitForProcessExit(&exit_code, &got));
  }
  EXPECT_EQ(42, exit_code);
}

TEST_F(ProcessTest, WaitForAProcessAlreadyGoneSetsNoExitCode) {
  // A child reaped elsewhere has no stat record left: the wait reports it
  // gone, without an exit code.
  pid_t pid = Spawn({"/bin/sh", "-c", "exit 5"});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  int exit_code = 42;
  bool got = true;
  EXPECT_TRUE(ProcessHandle(pid).WaitForProcessExit(&exit_code, &got));
  EXPECT_FALSE(got);
  EXPECT_EQ(42, exit_code);
}

TEST_F(ProcessTest, HandlesAreValidOnlyWithAPid) {
  EXPECT_FALSE(ProcessHandle().IsValid());
  EXPECT_EQ(0, ProcessHandle().pid());
  EXPECT_TRUE(ProcessHandle(12).IsValid());
  EXPECT_EQ(12, ProcessHandle(12).pid());
}

// A pin tells live from ended (a zombie) by pidfd or bare pid, and a failure
// to pin from an end; the ") Z " in the program's stat record is no state.
TEST_F(ProcessTest, PinTellsLiveEndedGoneAndUnpinnable) {
  std::string program = CopyProgram("/bin/sleep", "x) Z 1 1 (y");
  for (bool pidfds : {true, false}) {
    SCOPED_TRACE(pidfds ? "pidfd" : "bare pid");
    PinnedProcess::SetPidfdsEnabled(pidfds);
    pid_t pid = Spawn({program, "30"});
    ASSERT_GT(pid, 0);
    AwaitExec(pid, program);
    PinnedProcess pin = PinnedProcess::Pin(pid);
    EXPECT_TRUE(pin.IsValid() && pidfds == pin.HasPidfd());
    EXPECT_FALSE(pin.HasEnded());
    ASSERT_EQ(0, kill(pid, SIGKILL));
    EXPECT_TRUE(pin.WaitForExit(TimeDelta::FromSeconds(5)));
    EXPECT_TRUE(pin.HasEnded());  // a zombie, not reaped yet
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(PinnedProcess::Status::kGone, PinnedProcess::Pin(pid).status());
  }
  PinnedProcess::SetPidfdsEnabled(true);
  // No descriptor left: the process is not known to have ended.
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  struct rlimit none = {0, saved.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &none));
  PinnedProcess unpinned = PinnedProcess::Pin(getppid());
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(PinnedProcess::Status::kFailed, unpinned.status());
  EXPECT_FALSE(unpinned.HasEnded());
}

void IgnoreSignal(int) {}

TEST(SleepTest, SleepsTheWholeDurationThroughInterruptions) {
  struct sigaction action = {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: nanosleep sees EINTR
  struct sigaction old_action;
  ASSERT_EQ(0, sigaction(SIGALRM, &action, &old_action));
  struct itimerval timer = {};
  timer.it_interval.tv_usec = 20000;
  timer.it_value.tv_usec = 20000;
  ASSERT_EQ(0, setitimer(ITIMER_REAL, &timer, nullptr));

  int64_t start = vorn::test::MonotonicMilliseconds();
  Sleep(TimeDelta::FromMilliseconds(250));
  int64_t elapsed = vorn::test::MonotonicMilliseconds() - start;

  struct itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old_action, nullptr);
  EXPECT_GE(elapsed, 250);
  EXPECT_LT(elapsed, 5000);
}

TEST(SleepTest, NonPositiveDurationsReturnAtOnce) {
  int64_t start = vorn::test::MonotonicMilliseconds();
  Sleep(TimeDelta());
  Sleep(TimeDelta::FromSeconds(-5));
  EXPECT_LT(vorn::test::MonotonicMilliseconds() - start, 1000);
}

}  // namespace
}  // namespace base
