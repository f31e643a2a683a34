// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// End-to-end tests of "stop vorn" and "kill vorn", and of how far a pid file
// is trusted: the real vorn_cli in a package folder of its own, with the
// process manager stand-in started by "start vorn async".

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/process.h"
#include "base/logging/logging.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_line.h"
#include "tests/vorn_package/package_fixture.h"

namespace vorn {
namespace test {
namespace {

constexpr char kControl[] = "process_manager_control.cc";

class StopKillTest : public PackageTest {
 protected:
  // Starts the package detached and returns the daemon's pid (0 on failure).
  pid_t StartDaemon(const std::vector<std::string>& manager_args = {}) {
    WriteProcessJson(manager_args);
    ChildResult result = RunCli({"start", "vorn", "async"});
    EXPECT_EQ(0, result.exit_code) << result.err;
    return PidInFile();
  }

  // Runs the stand-in copy `path` in the foreground, as a program the test
  // controls, until it has recorded its arguments in `ready_file`.
  bool StartForeground(const std::string& path, const std::string& ready_file,
                       ChildProcess* child) {
    return StartProgram({path, "--record-command-line=" + ready_file}, child) &&
           WaitForFile(ready_file, 20000);
  }

  // The line that opens "Successfully stopped process_manager at pid <pid>
  // in <ms> ms"; true when `output` holds it with a number of milliseconds.
  static bool HasStoppedLine(const std::string& output, pid_t pid) {
    std::string opening = "Successfully stopped process_manager at pid " +
                          std::to_string(pid) + " in ";
    for (const LogLine& line : ParseLogLines(output)) {
      if (line.severity != "INFO" || line.file != kControl ||
          line.text.compare(0, opening.size(), opening) != 0) {
        continue;
      }
      std::string rest = line.text.substr(opening.size());
      size_t digits = rest.find_first_not_of("0123456789");
      return digits > 0 && digits != std::string::npos &&
             rest.substr(digits) == " ms";
    }
    return false;
  }
};

TEST_F(StopKillTest, StopWithoutPidFileFails) {
  WriteProcessJson({});
  ChildResult result = RunCli({"stop", "vorn"});
  EXPECT_EQ(1, result.exit_code);
  EXPECT_TRUE(
      IsOnlyLogLine(result.err, "ERROR", kControl,
                    "Cannot read PID of process manager: path=" + pid_file()));

  ChildResult quiet = RunCli({"--quiet", "stop", "vorn"});
  EXPECT_EQ(1, quiet.exit_code);
  EXPECT_EQ("", quiet.err);
}

TEST_F(StopKillTest, StopOfManagerThatLeavesItsPidFileBehind) {
  pid_t daemon = StartDaemon();
  ASSERT_TRUE(IsAlive(daemon));
  ChildResult result = RunCli({"stop", "vorn"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  // The next poll finds the record dead, reports it and removes it.
  EXPECT_TRUE(HasLogLine(
      result.err, "ERROR", kControl,
      "Process manager is not running: pid=" + std::to_string(daemon)));
  EXPECT_TRUE(HasStoppedLine(result.err, daemon)) << result.err;
  EXPECT_TRUE(WaitUntilGone(daemon, 5000));
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
  EXPECT_EQ(1u, RecordedSigterms().size());
}

TEST_F(StopKillTest, StopOfManagerThatRemovesItsPidFile) {
  pid_t daemon = StartDaemon({"--remove-pid-file"});
  ChildResult result = RunCli({"stop", "vorn"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", ""));
  EXPECT_TRUE(HasStoppedLine(result.err, daemon)) << result.err;
}

TEST_F(StopKillTest, StopEndsTheManagerAndTheServiceItRuns) {
  std::string service = InstallManagerCopy("svc");
  std::string service_name = service.substr(service.rfind('/') + 1);
  pid_t daemon = StartDaemon({"--service=${DIR_EXE}/" + service_name, "--",
                              "--record-command-line=${DIR_TEMP}/svc.args",
                              "--remove-pid-file"});
  ASSERT_TRUE(WaitForFile(Path("svc.args"), 20000));
  std::vector<pid_t> services = RunningInstances(service_name);
  ASSERT_EQ(1u, services.size());
  // The service got the arguments after "--", the propagated switches none.
  std::vector<std::string> expected = {
      service, "--record-command-line=" + Path("svc.args"),
      "--remove-pid-file"};
  EXPECT_EQ(expected, SplitLines(ReadFile(Path("svc.args"))));

  ChildResult stop = RunCli({"stop", "vorn"});
  EXPECT_EQ(0, stop.exit_code) << stop.err;
  EXPECT_TRUE(HasStoppedLine(stop.err, daemon)) << stop.err;
  EXPECT_TRUE(WaitUntilGone(services[0], 5000));
}

TEST_F(StopKillTest, StopTakesThePidPathSwitch) {
  std::string custom = Path("elsewhere.pid");
  WriteProcessJson({});
  ChildResult start = RunCli(
      {"start", "vorn", "async", "--process-manager-pid-path=" + custom});
  ASSERT_EQ(0, start.exit_code) << start.err;
  ASSERT_TRUE(WaitForFile(custom, 0));
  EXPECT_FALSE(WaitForFile(pid_file(), 0));

  EXPECT_EQ(1, RunCli({"stop", "vorn"}).exit_code);
  ChildResult stop =
      RunCli({"stop", "vorn", "--process-manager-pid-path=" + custom});
  EXPECT_EQ(0, stop.exit_code) << stop.err;
}

TEST_F(StopKillTest, KillEndsEveryConfiguredProgramManagerFirst) {
  std::string service = InstallManagerCopy("svc");
  std::string service_name = service.substr(service.rfind('/') + 1);
  WriteProcessJson({}, "",
                   {R"({"name": "vorn_shell", "command": ["${DIR_EXE}/)" +
                    service_name + R"("]})"});
  ChildResult start = RunCli({"start", "vorn", "async"});
  ASSERT_EQ(0, start.exit_code) << start.err;
  pid_t daemon = PidInFile();
  ChildProcess shell;
  ASSERT_TRUE(StartForeground(service, Path("svc.args"), &shell));

  ChildResult result = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  std::vector<LogLine> lines = ParseLogLines(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ("Killing process '" + std::to_string(daemon) +
                "' with name: " + manager_name(),
            lines[0].text);
  EXPECT_EQ("Killing process '" + std::to_string(shell.pid()) +
                "' with name: " + service_name,
            lines[1].text);
  EXPECT_EQ("WARNING", lines[1].severity);
  // The manager it has just killed is no stale record.
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", "")) << result.err;
  EXPECT_TRUE(WaitUntilGone(daemon, 5000));
  ChildResult shell_end;
  ASSERT_TRUE(shell.Wait(5000, &shell_end));
  EXPECT_EQ(SIGKILL, shell_end.term_signal);
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
}

// Without a readable process.json nothing can be identified: stop and kill
// signal nothing, say why, and keep the record; start refuses with 2.
TEST_F(StopKillTest, UnreadableProcessJsonSignalsNothing) {
  pid_t daemon = StartDaemon();
  ASSERT_TRUE(IsAlive(daemon));
  const std::string why =
      "Cannot tell whether the recorded process is the "
      "process manager; not ";
  for (const char* broken : {"trailing comma", "missing"}) {
    SCOPED_TRACE(broken);
    if (broken[0] == 't') {
      WriteRawProcessJson(
          R"([{"name": "process_manager", "command": ["x"]},])");
    } else {
      ASSERT_EQ(0, unlink(Path("process.json").c_str()));
    }
    ChildResult stop = RunCli({"stop", "vorn"});
    EXPECT_EQ(1, stop.exit_code);
    EXPECT_EQ(
        1, CountLogLines(stop.err, "ERROR",
                         why + "signalling it: pid=" + std::to_string(daemon)))
        << stop.err;
    ChildResult kill = RunCli({"kill", "vorn"});
    EXPECT_EQ(1, kill.exit_code);
    EXPECT_TRUE(HasLogLine(
        kill.err, "WARNING", kControl,
        "Invalid or unreadable process json file: " + Path("process.json") +
            "; cannot manually kill services"));
    EXPECT_EQ(1, CountLogLines(kill.err, "ERROR", why + "killing it"))
        << kill.err;
    EXPECT_EQ(2, RunCli({"start", "vorn", "async"}).exit_code);
    EXPECT_TRUE(IsAlive(daemon));
    EXPECT_EQ(daemon, PidInFile());
  }
  EXPECT_TRUE(RecordedSigterms().empty());
  WriteProcessJson({});
  EXPECT_EQ(0, RunCli({"stop", "vorn"}).exit_code);
}

TEST_F(StopKillTest, KillWithNothingRunningSaysNothing) {
  WriteProcessJson({});
  ChildResult result = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, result.exit_code);
  EXPECT_EQ("", result.err);
}

TEST_F(StopKillTest, KillSkipsAProgramWithoutAnExecutableName) {
  WriteProcessJson({}, "", {R"({"name": "typo", "command": ["${DIR_EXE}/"]})"});
  ChildResult result = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, result.exit_code);
  EXPECT_TRUE(IsOnlyLogLine(result.err, "ERROR", kControl,
                            "Program of process config has no executable "
                            "name; not looking for its processes: name=typo, "
                            "program=" +
                                dir() + "/"));
}

// A pid file is read without blocking, only as a regular file of at most 11
// bytes, and never through a link.
TEST_F(StopKillTest, UnsafePidFilesAreRefusedWithoutHanging) {
  WriteProcessJson({});
  ASSERT_EQ(0, mkfifo(pid_file().c_str(), 0644));
  ChildResult fifo = RunCli({"stop", "vorn"}, 10000);
  EXPECT_FALSE(fifo.timed_out);
  EXPECT_EQ(1, fifo.exit_code);
  EXPECT_TRUE(
      HasLogLine(fifo.err, "ERROR", kControl,
                 "Cannot read PID of process manager: path=" + pid_file()));
  ChildResult kill_fifo = RunCli({"kill", "vorn"}, 10000);
  EXPECT_FALSE(kill_fifo.timed_out);
  EXPECT_EQ(0, kill_fifo.exit_code);

  RemoveTree(pid_file());
  ASSERT_EQ(0, symlink("/dev/zero", pid_file().c_str()));
  ChildResult zero = RunCli({"stop", "vorn"}, 10000);
  EXPECT_FALSE(zero.timed_out);
  EXPECT_EQ(1, zero.exit_code);
  EXPECT_TRUE(
      HasLogLine(zero.err, "ERROR", kControl,
                 "Cannot read PID of process manager: path=" + pid_file()));

  RemoveTree(pid_file());
  ASSERT_TRUE(WriteFile(pid_file(), "000000000012"));
  ChildResult long_file = RunCli({"stop", "vorn"});
  EXPECT_EQ(1, long_file.exit_code);
  EXPECT_TRUE(HasLogLine(long_file.err, "ERROR", kControl,
                         "Invalid pid: pid=00000000001, path=" + pid_file()));
}

TEST_F(StopKillTest, PidFileWritableByOthersIsNotTrustedByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only a root-run vorn_cli checks this";
  pid_t daemon = StartDaemon();
  ASSERT_TRUE(IsAlive(daemon));
  ASSERT_EQ(0, chmod(pid_file().c_str(), 0666));
  ChildResult writable = RunCli({"stop", "vorn"});
  EXPECT_EQ(1, writable.exit_code);
  EXPECT_TRUE(IsOnlyLogLine(
      writable.err, "ERROR", kControl,
      "Invalid pid: pid=" + std::to_string(daemon) + ", path=" + pid_file()));

  ASSERT_EQ(0, chmod(pid_file().c_str(), 0644));
  ASSERT_EQ(0, chown(pid_file().c_str(), 65534, 65534));
  ChildResult foreign = RunCli({"stop", "vorn"});
  EXPECT_EQ(1, foreign.exit_code);
  EXPECT_EQ(1, CountLogLines(foreign.err, "ERROR", "Invalid pid: pid="));
  ChildResult kill = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, kill.exit_code);
  // Kill still finds the manager by name, not through the file.
  EXPECT_TRUE(WaitUntilGone(daemon, 5000));
  EXPECT_TRUE(RecordedSigterms().empty());
}

TEST_F(StopKillTest, LiveProcessOfAnotherProgramIsNeverSignalled) {
  WriteProcessJson({});
  std::string own = std::to_string(getpid());
  ASSERT_TRUE(WriteFile(pid_file(), own));
  ChildResult stop = RunCli({"stop", "vorn"});
  EXPECT_EQ(1, stop.exit_code);
  // This test's executable as another process sees it (the emulator, under
  // qemu-arm, which shows a process its own link differently).
  ChildOptions readlink_options;
  readlink_options.argv = {"readlink", "/proc/" + own + "/exe"};
  std::string exe = RunChild(readlink_options).out;
  ASSERT_FALSE(exe.empty());
  exe.pop_back();  // the line feed
  EXPECT_EQ(2u, ParseLogLines(stop.err).size()) << stop.err;
  EXPECT_TRUE(HasLogLine(stop.err, "ERROR", kControl,
                         "Process manager is not running: pid=" + own));
  EXPECT_TRUE(HasLogLine(stop.err, "ERROR", kControl,
                         "Recorded pid belongs to another program: pid=" + own +
                             ", program=" + exe));
  EXPECT_FALSE(WaitForFile(pid_file(), 0));

  ASSERT_TRUE(WriteFile(pid_file(), own));
  ChildResult kill = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, kill.exit_code);
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
  // Still here to check: neither command signalled this process.
}

// A recorded pid that a recycled process now holds: however it looks like
// the package's, stop and kill leave it alone and start goes on.
TEST_F(StopKillTest, RecordedPidOfAnotherProcessIsNeverSignalled) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as nobody";
  std::string shim = InstallLogshim();
  std::string other = InstallManagerCopy("other");
  WriteProcessJson({});
  ASSERT_EQ(0, chmod(dir().c_str(), 0755));  // nobody runs the manager too
  // Each planted program says it is up in a folder nobody may write too.
  const std::string ready_file = Path("planted/args");
  const std::string ready = "--record-command-line=" + ready_file;
  ASSERT_EQ(0, mkdir(Path("planted").c_str(), 0777));
  ASSERT_EQ(0, chmod(Path("planted").c_str(), 0777));
  // The manager's own program run by another user is no record of root's,
  // but it is an instance of the program, which kill and start's clearing
  // end: that row checks stop only.
  struct Planted {
    const char* what;
    std::vector<std::string> argv;
    bool fork_wrapper;
    int uid;
    std::vector<const char*> commands;
  };
  const Planted kPlanted[] = {
      {"the log wrapper running another program",
       {shim, other, ready},
       true,
       -1,
       {"stop", "kill", "start"}},
      {"another program whose argv[0] is the manager's path",
       {"/bin/bash", "-c", "exec -a \"$0\" \"$@\"", manager(), other, ready},
       false,
       -1,
       {"stop", "kill", "start"}},
      {"the manager's program run by another user",
       {manager(), ready},
       false,
       65534,
       {"stop"}},
  };
  for (const Planted& row : kPlanted) {
    SCOPED_TRACE(row.what);
    unlink(ready_file.c_str());
    ChildOptions options;
    options.argv = row.argv;
    options.env = {{"TMPDIR", dir()}};
    if (row.fork_wrapper) options.env.push_back({"VORN_LOGSHIM_FORK", "1"});
    options.uid = row.uid;
    ChildProcess planted;
    ASSERT_TRUE(planted.Start(options));
    ASSERT_TRUE(WaitForFile(ready_file, 20000));
    const std::string record = std::to_string(planted.pid());
    for (const char* command : row.commands) {
      ASSERT_TRUE(WriteFile(pid_file(), record));
      std::vector<std::string> args = {command, "vorn",
                                       "--log-wrapper-path=" + shim};
      if (command[2] == 'a') args.back() = "--log-wrapper-path=";
      if (command[0] == 's' && command[2] == 'a') args.push_back("async");
      ChildResult result = RunCli(args);
      EXPECT_EQ(command[2] == 'o' ? 1 : 0, result.exit_code)
          << command << ": " << result.err;
      EXPECT_TRUE(HasLogLine(result.err, "ERROR", kControl,
                             "Process manager is not running: pid=" + record))
          << command;
      EXPECT_TRUE(IsAlive(planted.pid())) << command;
    }
    if (row.commands.size() > 1) {
      RunCli({"kill", "vorn"});  // the manager that start launched
      EXPECT_TRUE(IsAlive(planted.pid()));
    }
  }
}

// Start's clearing and kill's scan reach the package's own processes only:
// its user's processes that run an entry's program file with its arguments,
// in vorn_cli's namespaces. Another user's is named (kill exits 1), never
// signalled, and ended by that user's own kill.
TEST_F(StopKillTest, ScansReachOnlyThePackagesOwnProcesses) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for nobody, unshare, mount";
  ASSERT_EQ(0, chmod(dir().c_str(), 0755));
  const std::string helper = Path("helper.sh");
  const std::string svc_pl = Path("svc.pl");
  ASSERT_TRUE(WriteFile(helper, "while :; do sleep 1; done\n"));
  ASSERT_TRUE(WriteFile(svc_pl, "sleep 1000 while 1;\n"));
  ASSERT_TRUE(WriteFile(Path("vorn_svc.py"), "import time\ntime.sleep(999)\n"));
  ASSERT_EQ(0, mkdir(Path("bin").c_str(), 0755));
  ASSERT_EQ(0, mkdir(Path("other").c_str(), 0755));
  const std::string svc = Path("bin/svc");
  const std::string namesake = Path("other/" + manager_name());
  ASSERT_TRUE(CopyFile(manager(), svc) && CopyFile(manager(), namesake));
  WriteProcessJson(
      {}, "",
      {R"({"name": "helper", "command": ["/bin/sh", )" + JsonQuote(helper) +
           "]}",
       R"({"name": "perl", "command": ["/usr/bin/perl", )" + JsonQuote(svc_pl) +
           "]}",
       R"({"name": "py", "command": ["/usr/bin/python3", "-m", "vorn_svc"]})",
       R"({"name": "sleep", "command": ["/bin/sleep", "1000"]})",
       R"({"name": "svc", "command": [)" + JsonQuote(svc) + "]}"});
  const std::vector<std::string> manager_line = {
      manager(), "--record-command-line=" + args_file(),
      "--record-signals=" + signals_file()};
  struct Planted {
    const char* what;
    std::vector<std::string> argv;
    int uid;
    bool killed;
  };
  auto row = [](const char* what, int uid, bool killed,
                std::vector<std::string> argv) {
    return Planted{what, std::move(argv), uid, killed};
  };
  const Planted kPlanted[] = {
      row("another user's program named like the manager", 65534, false,
          {namesake}),
      row("the manager's program in a container", -1, false,
          {"unshare", "--pid", "--fork", "--kill-child", manager(),
           manager_line[1], manager_line[2]}),
      row("another user's manager", 65534, false, manager_line),
      row("another shell", -1, false,
          {"/bin/sh", "-c", "while :; do sleep 1; done"}),
      row("another user's shell given the helper's path", 65534, false,
          {"/bin/sh", "-c", "sleep 999; :", helper}),
      row("python3 with other arguments", -1, false,
          {"/usr/bin/python3", "-c", "import time; time.sleep(1000)"}),
      row("sleep for another time", -1, false, {"/bin/sleep", "999"}),
      row("a copy at the service's path in another mount namespace, deleted",
          -1, false,
          {"unshare", "--mount", "sh", "-c",
           "mount -t tmpfs t \"$1\" && cp \"$2\" \"$1/svc\" && "
           "{ \"$1/svc\" & sleep 0.2; rm \"$1/svc\"; wait; }",
           "sh", Path("bin"), manager()}),
      row("the helper", -1, true, {"/bin/sh", helper}),
      row("the perl service", -1, true, {"/usr/bin/perl", svc_pl}),
      row("python3 -m vorn_svc", -1, true,
          {"/usr/bin/python3", "-m", "vorn_svc"}),
      row("the service", -1, true, {svc}),
  };
  std::vector<std::unique_ptr<ChildProcess>> planted;
  for (const Planted& row : kPlanted) {
    ChildOptions options;
    options.argv = row.argv;
    options.uid = row.uid;
    options.env = {{"PYTHONPATH", dir()}};
    planted.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(planted.back()->Start(options)) << row.what;
  }
  usleep(500000);  // the planted programs are up

  ChildResult start = RunCli({"start", "vorn", "async", "--log-wrapper-path="});
  EXPECT_EQ(0, start.exit_code) << start.err;
  EXPECT_EQ(0, CountLogLines(start.err, "ERROR", "")) << start.err;
  EXPECT_EQ(1, CountLogLines(start.err, "WARNING", "Process of another user"));
  ChildResult kill = RunCli({"kill", "vorn"});
  EXPECT_EQ(1, kill.exit_code);
  EXPECT_EQ(5, CountLogLines(kill.err, "WARNING", "Killing process '"))
      << kill.err;
  EXPECT_EQ(2, CountLogLines(kill.err, "WARNING", "Process of another user"))
      << kill.err;
  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(kPlanted[i].killed,
              WaitUntilGone(planted[i]->pid(), kPlanted[i].killed ? 5000 : 0))
        << kPlanted[i].what;
  }
  // Their own user's kill ends them.
  ChildOptions as_nobody = CliOptions({"kill", "vorn"});
  as_nobody.uid = 65534;
  EXPECT_EQ(0, RunChild(as_nobody).exit_code);
  EXPECT_TRUE(WaitUntilGone(planted[2]->pid(), 5000) &&
              WaitUntilGone(planted[4]->pid(), 5000));
  EXPECT_TRUE(IsAlive(planted[0]->pid()));
}

// Only ELF emulators are seen through, the program taken by its path as
// given: a Python manager under a binfmt entry for byte code keeps its record;
// an emulator running a link to the service is not the service.
TEST_F(StopKillTest, OnlyElfEmulatorsAreSeenThroughAndByPath) {
  if (geteuid() != 0 || !InPidNamespace()) GTEST_SKIP() << "root, own mounts";
  const std::string emulator = InstallManagerCopy("emu");
  const std::string svc = InstallManagerCopy("svc");
  ASSERT_EQ(0, symlink(svc.c_str(), Path("svc_link").c_str()));
  ASSERT_EQ(0, mkdir(Path("binfmt").c_str(), 0755));
  for (const std::string& entry :
       {std::string("/usr/bin/python3.11\noffset 0\nmagic a70d"),
        emulator + "\noffset 0\nmagic 7f454c46"}) {
    ASSERT_TRUE(WriteFile(Path("binfmt/" + std::to_string(entry.size())),
                          "enabled\ninterpreter " + entry + "\n"));
  }
  const char* kBinfmt = "/proc/sys/fs/binfmt_misc";
  ASSERT_EQ(0,
            mount(Path("binfmt").c_str(), kBinfmt, nullptr, MS_BIND, nullptr));
  ASSERT_TRUE(WriteFile(Path("pm.py"),
                        "#!/usr/bin/python3\nimport os, sys, time\nos.fork() "
                        "and sys.exit()\nopen(os.environ['TMPDIR'] + '/process_"
                        "manager.pid', 'w').write(str(os.getpid()))\n"
                        "time.sleep(999)\n",
                        0755));
  WriteRawProcessJson(R"([{"name": "process_manager", "command": [")" +
                      Path("pm.py") + R"("]}, {"name": "svc", "command": [)" +
                      JsonQuote(svc) + "]}]");
  EXPECT_EQ(
      0, RunCli({"start", "vorn", "async", "--log-wrapper-path="}).exit_code);
  pid_t daemon = WaitForPidInFile(20000);
  EXPECT_EQ(1, RunCli({"start", "vorn", "async"}).exit_code);
  ChildProcess emulated, linked;
  ASSERT_TRUE(StartProgram({emulator, svc}, &emulated));
  ASSERT_TRUE(StartProgram({emulator, Path("svc_link")}, &linked));
  usleep(200000);
  EXPECT_EQ(0, RunCli({"kill", "vorn"}).exit_code);
  umount(kBinfmt);
  EXPECT_TRUE(WaitUntilGone(daemon, 5000) &&
              WaitUntilGone(emulated.pid(), 5000));
  EXPECT_TRUE(IsAlive(linked.pid()));
}

// A record of another program, or of another package's manager (its vorn_cli
// a hard link to this one elsewhere), is stale: check says so and changes
// nothing, stop signals nothing, and the program's path is logged escaped.
TEST_F(StopKillTest, RecordOfAnotherProgramOrPackageIsStale) {
  WriteProcessJson({});
  ASSERT_EQ(0, mkdir(Path("b").c_str(), 0755));
  ASSERT_EQ(0, link(cli().c_str(), Path("b/vorn_cli").c_str()));
  ASSERT_TRUE(WriteFile(Path("b/process.json"),
                        R"([{"name": "process_manager", "command": [)" +
                            JsonQuote(InstallManagerCopy("b")) + "]}]"));
  ChildOptions options = CliOptions(
      {"start", "vorn", "--store-process-manager-pid", "--log-wrapper-path="});
  options.argv[EmulatorPrefix().size()] = Path("b/vorn_cli");
  ChildProcess start_b, other;
  ASSERT_TRUE(start_b.Start(options));
  const pid_t manager_b = WaitForPidInFile(20000);
  const std::string evil = InstallManagerCopy("x\x1b[2J\x07");
  ASSERT_TRUE(StartForeground(evil, Path("evil.args"), &other));
  ChildResult stop;
  for (pid_t recorded : {manager_b, other.pid()}) {
    const std::string pid = std::to_string(recorded);
    ASSERT_TRUE(WriteFile(pid_file(), pid));
    EXPECT_EQ(1, RunCli({"check", "vorn"}).exit_code);
    EXPECT_EQ(pid, ReadFile(pid_file()));
    stop = RunCli({"stop", "vorn"});
    EXPECT_TRUE(stop.exit_code == 1 && IsAlive(recorded)) << stop.err;
  }
  EXPECT_TRUE(HasLogLine(stop.err, "ERROR", kControl,
                         "Recorded pid belongs to another program: pid=" +
                             std::to_string(other.pid()) +
                             ", program=" + logging::EscapeForLog(evil)));
  EXPECT_EQ(std::string::npos, stop.err.find('\x1b'));
}

// kill holds one process at a time: with few descriptors it still ends
// every instance, none taken for gone because it could not be pinned.
TEST_F(StopKillTest, KillEndsEveryInstanceWithFewDescriptors) {
  const std::string svc = InstallManagerCopy("svc");
  WriteProcessJson({}, "",
                   {R"({"name": "svc", "command": [)" + JsonQuote(svc) + "]}"});
  ChildProcess instances[40];
  for (ChildProcess& instance : instances) {
    ASSERT_TRUE(StartProgram({svc}, &instance));
  }
  usleep(300000);
  ChildOptions options = CliOptions({"kill", "vorn"});
  options.argv.insert(options.argv.begin(),
                      {"sh", "-c", "ulimit -n 24 && exec \"$@\"", "sh"});
  EXPECT_EQ(0, RunChild(options).exit_code);
  for (ChildProcess& instance : instances) {
    EXPECT_TRUE(WaitUntilGone(instance.pid(), 5000));
  }
}

// Without a readable /proc nothing can be told: start, stop and kill refuse
// and leave the live record and its manager alone.
TEST_F(StopKillTest, WithoutProcStartStopAndKillRefuse) {
  if (geteuid() != 0 || UnderEmulator()) GTEST_SKIP() << "root, no emulator";
  pid_t daemon = StartDaemon();
  for (const char* command : {"start", "stop", "kill"}) {
    ChildOptions options = CliOptions({command, "vorn"});
    options.argv.insert(options.argv.begin(),
                        {"unshare", "--mount", "sh", "-c",
                         "mount -t tmpfs none /proc && exec \"$@\"", "sh"});
    EXPECT_EQ(1, RunChild(options).exit_code) << command;
  }
  EXPECT_EQ(std::vector<pid_t>{daemon}, RunningInstances(manager_name()));
  EXPECT_EQ(daemon, PidInFile());
}

// Pids 0 and -1 would reach a whole process group or every process, and 1 is
// init: a build without the check, run as root, would end the machine's
// processes. Only inside a PID namespace of the test's own.
TEST_F(StopKillTest, PidsZeroMinusOneAndInitAreNeverSignalled) {
  if (!InPidNamespace()) {
    GTEST_SKIP() << "needs a PID namespace of its own (pid_namespace_run); "
                    "the parsing is covered by the unit tests";
  }
  WriteProcessJson({});
  for (const char* content : {"0", "-1", "+0", "1"}) {
    ASSERT_TRUE(WriteFile(pid_file(), content));
    ChildResult stop = RunCli({"stop", "vorn"});
    EXPECT_EQ(1, stop.exit_code) << content;
    EXPECT_TRUE(IsOnlyLogLine(
        stop.err, "ERROR", kControl,
        std::string("Invalid pid: pid=") + content + ", path=" + pid_file()));
    ChildResult kill = RunCli({"kill", "vorn"});
    EXPECT_EQ(0, kill.exit_code) << content;
    EXPECT_EQ(0, kill.term_signal) << content;
  }
  // Nor is init found by name: here it is this namespace's runner, the only
  // process under that name, so a kill of a program of that name ends nothing
  // and says nothing.
  unlink(pid_file().c_str());  // if the last kill left the record
  WriteProcessJson({}, "",
                   {R"({"name": "init_namesake", "command": [")" +
                    std::string(getenv("VORN_PID_NAMESPACE_RUN")) + R"("]})"});
  ChildResult kill = RunCli({"kill", "vorn"});
  EXPECT_EQ(0, kill.exit_code);
  EXPECT_EQ("", kill.err);
}

// Without a namespace, the test runs from a process that can still fork.
TEST(PidNamespaceRunTest, FallbackRunsTheTestWhereItCanFork) {
  for (const char* step : {"unshare", "mount"}) {
    ChildOptions options;
    options.argv = {getenv("VORN_PID_NAMESPACE_RUN"), "/bin/sh", "-c",
                    "/bin/echo $VORN_PID_NAMESPACE; /bin/echo forked"};
    options.env = {{"VORN_PID_NAMESPACE_RUN_FAIL", step}};
    ChildResult result = RunChild(options);
    EXPECT_EQ(0, result.exit_code) << step << ": " << result.err;
    EXPECT_EQ("0\nforked\n", result.out) << step;
  }
}

TEST_F(StopKillTest, OwnPidIsAnInvalidRecordEvenWithoutProcessJson) {
  for (const char* command : {"stop", "kill"}) {
    // The shell records its own pid, then becomes vorn_cli.
    ChildOptions options = CliOptions({command, "vorn"});
    options.argv.insert(
        options.argv.begin(),
        {"sh", "-c", "printf %s $$ >\"$0\" && exec \"$@\"", pid_file()});
    EXPECT_EQ(command[0] == 's' ? 1 : 0, RunChild(options).exit_code)
        << command;
  }
}

TEST_F(StopKillTest, UnprivilegedRunTakesARootManagerAsRunning) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run vorn_cli as nobody";
  pid_t daemon = StartDaemon();
  ASSERT_EQ(0, chmod(dir().c_str(), 0755));
  const char* const kRuns[][3] = {
      {"stop", "ERROR",
       "Cannot tell whether the recorded process is the process manager"},
      {"start", "WARNING", "Process manager is already running."}};
  for (const auto& [command, severity, message] : kRuns) {
    ChildOptions options = CliOptions({command, "vorn"});
    options.argv.insert(
        options.argv.begin(),
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ChildResult result = RunChild(options);
    EXPECT_EQ(1, result.exit_code) << result.err;
    EXPECT_EQ(1, CountLogLines(result.err, severity, message)) << result.err;
  }
  EXPECT_EQ(std::vector<pid_t>{daemon}, RunningInstances(manager_name()));
  EXPECT_EQ(daemon, PidInFile());
}

TEST_F(StopKillTest, ProcessJsonIsReadOnlyToIdentifyALiveRecord) {
  // Without a record there is nothing to identify: no path variables.
  WriteProcessJson({});
  ChildOptions options = CliOptions({"stop", "vorn"});
  options.env = {{"TMPDIR", ""}};
  ChildResult no_tmp = RunChild(options);
  EXPECT_EQ(0, CountLogLines(no_tmp.err, "ERROR", "Cannot get dir for"));
}

// stop, kill and a second start know a recorded manager that runs through a
// symbolic link, as a script, as a script that execs the real program, or
// under a log wrapper that forks (at a path the later commands are not
// given); run by root and by another user, with pidfds and without. A
// normal stop says nothing but its success, once the manager has ended (the
// script removes its pid file as its shutdown begins).
TEST_F(StopKillTest, RecordedManagerIsKnownInEveryForm) {
  std::string shim = InstallLogshim();
  std::string link = Path("pm_link");
  ASSERT_EQ(0, symlink(manager().c_str(), link.c_str()));
  std::string script = Path("pm.sh");
  ASSERT_TRUE(WriteFile(script,
                        "#!/bin/sh\n: >\"$TMPDIR/manager.args\"\n"
                        "trap 'rm \"$TMPDIR/process_manager.pid\"; sleep 1; "
                        "exit 0' TERM\n"
                        "while :; do sleep 1 & wait $!; done\n"));
  std::string exec_script = Path("pm_exec.sh");
  ASSERT_TRUE(
      WriteFile(exec_script, "#!/bin/sh\nexec " + manager() + " \"$@\"\n"));
  for (const std::string& file : {script, exec_script}) {
    ASSERT_EQ(0, chmod(file.c_str(), 0755));
  }
  // `by_its_start`: the recorded process is known only as the child of the
  // blocking start (the later commands are not given the wrapper's path).
  struct Form {
    std::string program;
    bool forking_wrapper;
    bool no_pidfd;
    bool by_its_start;
  };
  const Form kForms[] = {{link, false, false, false},
                         {script, false, true, false},
                         {exec_script, false, false, true},
                         {manager(), true, false, true}};
  for (int uid : {-1, 65534}) {
    if (uid >= 0) {
      if (geteuid() != 0) continue;
      ASSERT_EQ(0, chown(dir().c_str(), uid, uid));
      ASSERT_EQ(0, chmod(dir().c_str(), 0755));
    }
    for (const Form& form : kForms) {
      // An emulator that no binfmt entry names (the cross build's qemu-user)
      // hides the blocking start's program.
      if (form.by_its_start && UnderEmulator()) continue;
      SCOPED_TRACE(form.program +
                   (form.forking_wrapper ? ", forking wrapper" : "") +
                   (form.no_pidfd ? ", no pidfd" : "") +
                   (uid >= 0 ? ", as nobody" : ""));
      WriteRawProcessJson(R"([{"name": "process_manager", "command": [)" +
                          JsonQuote(form.program) + ", " +
                          JsonQuote("--record-command-line=" + args_file()) +
                          "]}]");
      auto as_user = [&](ChildOptions options) {
        options.uid = uid;
        if (form.forking_wrapper) {
          options.env.push_back({"VORN_LOGSHIM_FORK", "1"});
        }
        if (form.no_pidfd) options.env.push_back({"VORN_NO_PIDFD", "1"});
        return options;
      };
      for (const char* command : {"stop", "kill"}) {
        unlink(args_file().c_str());
        ChildProcess start;
        ASSERT_TRUE(start.Start(
            as_user(CliOptions({"start", "vorn", "--store-process-manager-pid",
                                "--log-wrapper-path=" + shim}))));
        ASSERT_TRUE(WaitForFile(args_file(), 20000));
        pid_t recorded = WaitForPidInFile(20000);
        EXPECT_EQ(1, RunChild(as_user(CliOptions({"start", "vorn", "async"})))
                         .exit_code);
        ChildResult result = RunChild(as_user(CliOptions({command, "vorn"})));
        EXPECT_EQ(0, result.exit_code) << command << ": " << result.err;
        // Stopped means ended, whenever the pid file went.
        EXPECT_TRUE(command[0] != 's' || !IsAlive(recorded));
        // Under the emulator the blocking start is not recognised either, so
        // a poll that finds the manager ended but not yet reaped by it may
        // report the record as stale; nothing else may be an error.
        const int stale = UnderEmulator() ? CountLogLines(result.err, "ERROR",
                                                          "is not running")
                                          : 0;
        EXPECT_EQ(stale, CountLogLines(result.err, "ERROR", "")) << result.err;
        ChildResult end;
        EXPECT_TRUE(start.Wait(20000, &end)) << command;
        EXPECT_FALSE(IsAlive(recorded)) << command;
      }
    }
  }
}

// An upgrade replaces the manager's file while it runs: the running manager
// is still known (its executable is the old file, marked deleted).
TEST_F(StopKillTest, ManagerReplacedByAnUpgradeIsStillStoppedAndKilled) {
  for (const char* command : {"stop", "kill"}) {
    pid_t daemon = StartDaemon();
    ASSERT_TRUE(IsAlive(daemon));
    const std::string fresh = Path("pm.new");
    ASSERT_TRUE(CopyFile(manager(), fresh));
    ASSERT_EQ(0, rename(fresh.c_str(), manager().c_str()));
    ChildResult result = RunCli({command, "vorn"});
    EXPECT_EQ(0, result.exit_code) << command << ": " << result.err;
    EXPECT_TRUE(WaitUntilGone(daemon, 5000)) << command;
  }
}

}  // namespace
}  // namespace test
}  // namespace vorn
