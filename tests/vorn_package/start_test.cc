// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// End-to-end tests of "start vorn" and "start vorn async": the real vorn_cli
// in a package folder of its own, launching the process manager stand-in.

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_line.h"
#include "tests/vorn_package/package_fixture.h"

namespace vorn {
namespace test {
namespace {

// Source-file tag that the manager-control log lines carry; HasLogLine and CountLogLines match it
// against the file field of each parsed line.
constexpr char kControl[] = "process_manager_control.cc";

class StartTest : public PackageTest {
 protected:
  // The switches the process manager got beyond those of its process.json
  // entry (which are the program, the two --record-... and `own_args`).
  std::vector<std::string> AddedArgs(size_t own_args) const {
    // RecordedArgs is the manager's recorded argv, which starts with the program and the two
    // --record-... switches before the process.json switches. For example, with own_args=1 and a
    // recording of [prog, --record-command-line=…, --record-signals=…, --remove-pid-file,
    // --async], skip is 4 and the result is {"--async"}.
    std::vector<std::string> args = RecordedArgs();
    size_t skip = 3 + own_args;
    // A recording shorter than the fixed part yields an empty list rather than an iterator past
    // the end.
    if (args.size() < skip) return {};
    return std::vector<std::string>(args.begin() + skip, args.end());
  }

  // A pid that no process has: a child that has ended and been reaped.
  static pid_t DeadPid() {
    // The child exits at once and waitpid reaps it, so its pid no longer names a process or a
    // zombie.
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
  }

  // Counts exact matches only, so "--async=1" would not count as "--async".
  int Count(const std::vector<std::string>& args, const std::string& arg) {
    return static_cast<int>(std::count(args.begin(), args.end(), arg));
  }
};

// A blocking start with --store-process-manager-pid hands the manager's own exit status (3) to the
// shell and deletes the pid file once the manager has ended.
TEST_F(StartTest, BlockingStartPassesTheExitCodeThroughAndDeletesThePidFile) {
  WriteProcessJson({"--run-time-ms=0", "--exit-code=3"});
  ChildResult result = RunCli({"start", "vorn", "--store-process-manager-pid"});
  EXPECT_EQ(3, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(result.err, "INFO", kControl,
                         "Process manager has stopped: exit_code=3"));
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
}

// The manager dies by signal 15, which the control code reports as exit_code=-1; -1 truncated to
// the 8-bit shell status is 255.
TEST_F(StartTest, ProcessManagerEndedBySignalGives255ToTheShell) {
  WriteProcessJson({"--run-time-ms=0", "--end-signal=15"});
  ChildResult result = RunCli({"start", "vorn"});
  EXPECT_EQ(255, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(result.err, "INFO", kControl,
                         "Process manager has stopped: exit_code=-1"));
}

// The pre-made 0666 file, owned by another uid when running as root, must be replaced by a fresh
// 0644 file. The stop then finds the manager through it, and the blocking start returns 0 and
// removes the file.
TEST_F(StartTest, BlockingStartStoresThePidWithMode0644AndStopEndsIt) {
  WriteProcessJson({});
  // A file of another user's at the pid path is replaced, not written into,
  // so the stop below still trusts the record.
  ASSERT_TRUE(WriteFile(pid_file(), "", 0666));
  // chown needs root; for other users the condition yields 0 so the assertion still holds and only
  // the mode part is tested.
  ASSERT_EQ(0, geteuid() == 0 ? chown(pid_file().c_str(), 65534, 65534) : 0);
  // With umask 0 the resulting 0644 is the mode the CLI asks for, not something the umask trimmed;
  // the old umask is restored right after the launch.
  mode_t old_umask = umask(0);
  ChildProcess start;
  ASSERT_TRUE(
      StartCli({"start", "vorn", "--store-process-manager-pid"}, &start));
  umask(old_umask);
  // The args file appears once the manager runs; then the pid file must name exactly the one
  // running instance.
  ASSERT_TRUE(WaitForFile(args_file(), 20000));
  pid_t pid = WaitForPidInFile(20000);
  EXPECT_EQ(std::vector<pid_t>{pid}, RunningInstances(manager_name()));
  struct stat info;
  ASSERT_EQ(0, stat(pid_file().c_str(), &info));
  // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so any of those
  // would also fail the check.
  EXPECT_EQ(0644u, info.st_mode & 07777);

  ChildResult stop = RunCli({"stop", "vorn"});
  EXPECT_EQ(0, stop.exit_code) << stop.err;
  ChildResult blocking;
  ASSERT_TRUE(start.Wait(20000, &blocking));
  EXPECT_EQ(0, blocking.exit_code) << blocking.err;
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
}

// process.json gives one switch of its own (--remove-pid-file), hence AddedArgs(1); the CLI may
// add only --async. A second async start finds the live daemon, warns and exits 1.
TEST_F(StartTest, AsyncStartDetachesAndAddsAsync) {
  WriteProcessJson({"--remove-pid-file"});
  ChildResult result = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(result.err, "INFO", kControl,
                         "Process manager successfully started as daemon"));
  EXPECT_EQ(std::vector<std::string>{"--async"}, AddedArgs(1));
  pid_t daemon = PidInFile();
  EXPECT_EQ(std::vector<pid_t>{daemon}, RunningInstances(manager_name()));

  ChildResult again = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(1, again.exit_code);
  EXPECT_TRUE(HasLogLine(again.err, "WARNING", kControl,
                         "Process manager is already running."));
}

// process.json already carries --async, so the CLI must not append another; exactly one occurrence
// is expected.
TEST_F(StartTest, AsyncStartAddsNoSecondAsync) {
  WriteProcessJson({"--async"});
  ChildResult result = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ(1, Count(RecordedArgs(), "--async"));
}

// The daemon launch fails with status 3, which becomes the CLI's status. The pre-written pid file
// keeps its exact bytes, and no ERROR line mentions "pid".
TEST_F(StartTest, FailedDaemonStartPassesItsCodeAndLeavesThePidFile) {
  WriteProcessJson({"--exit-code=3"});
  // Invalid content: the start reads it without a message and goes on.
  ASSERT_TRUE(WriteFile(pid_file(), "123\n"));
  ChildResult result = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(3, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(result.err, "ERROR", kControl,
                         "Process manager failed to start as daemon: "
                         "exit_code=3"));
  EXPECT_EQ("123\n", ReadFile(pid_file()));
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", "pid"));
}

// Both process.json entries declare external flags: the manager declares zeta and alpha, and the
// vorn_shell entry declares alpha again plus beta. Declared switches pass to the manager sorted by
// name (alpha, beta, zeta), followed by the package env and the pid path. The undeclared gamma is
// dropped with a warning.
TEST_F(StartTest, PropagatesExternalFlagsInNameOrderThenEnvAndPidPath) {
  std::string service = InstallManagerCopy("svc");
  // The vorn_shell command takes only the file name of the installed copy, found after the last
  // '/', so it resolves through ${DIR_EXE}.
  WriteProcessJson({"--run-time-ms=0"},
                   R"("external_flags": [{"name": "zeta"},
          {"name": "alpha", "value_expression": "<n>"}])",
                   {R"({"name": "vorn_shell", "command": ["${DIR_EXE}/)" +
                    service.substr(service.rfind('/') + 1) + R"("],
          "external_flags": [{"name": "alpha", "description": "again"},
                             {"name": "beta", "value_expression": "<b>"}]})"});
  std::string custom_pid = Path("custom.pid");
  ChildResult result =
      RunCli({"start", "vorn", "--zeta", "--alpha=1", "--beta",
              "--vorn-package-env=A=1 B\\ 2",
              "--process-manager-pid-path=" + custom_pid, "--gamma=3"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  // beta has a value_expression but is given without a value; it is still passed, and a warning is
  // logged.
  std::vector<std::string> expected = {
      "--alpha=1", "--beta", "--zeta", "--vorn-package-env=A=1 B\\ 2",
      "--process-manager-pid-path=" + custom_pid};
  EXPECT_EQ(expected, AddedArgs(1));
  EXPECT_TRUE(HasLogLine(result.err, "WARNING", "",
                         "Current process command line flag 'beta' should not "
                         "be empty when passing as external flag"));
  // Only the switch that nobody declares is unknown.
  EXPECT_EQ(1, CountLogLines(result.err, "WARNING", "Unknown flag specified"));
  EXPECT_TRUE(
      HasLogLine(result.err, "WARNING", "", "Unknown flag specified: gamma"));
}

// With --dont-propagate-command-line the declared flag, env and pid path are all withheld; the
// process.json entry has no switches of its own, so AddedArgs(0) must be exactly {"--async"}.
TEST_F(StartTest, DontPropagateCommandLinePassesOnlyAsync) {
  WriteProcessJson({}, R"("external_flags": [{"name": "alpha"}])");
  ChildResult result = RunCli(
      {"start", "vorn", "async", "--dont-propagate-command-line", "--alpha",
       "--vorn-package-env=A=1", "--process-manager-pid-path=" + pid_file()});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ(std::vector<std::string>{"--async"}, AddedArgs(0));
}

// The first run includes --quiet=0 and must produce no WARNING at all. The second run drops it,
// and the unknown switches are warned sorted by name (alpha before zeta, though zeta came first),
// followed by one summary line. -v=0 is never warned.
TEST_F(StartTest, UnknownSwitchesAreWarnedInNameOrder) {
  WriteProcessJson({"--run-time-ms=0"});
  ChildResult result =
      RunCli({"start", "--zeta", "vorn", "--alpha", "--quiet=0", "-v=0"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  std::vector<std::string> warnings;
  for (const LogLine& line : ParseLogLines(result.err)) {
    if (line.severity == "WARNING") warnings.push_back(line.text);
  }
  // --quiet=0 is still "quiet": the warnings are not even created.
  EXPECT_TRUE(warnings.empty()) << result.err;

  result = RunCli({"start", "--zeta", "vorn", "--alpha", "-v=0"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  warnings.clear();
  for (const LogLine& line : ParseLogLines(result.err)) {
    if (line.severity == "WARNING") warnings.push_back(line.text);
  }
  std::vector<std::string> expected = {
      "Unknown flag specified: alpha", "Unknown flag specified: zeta",
      "Some invalid flags were specified. Please check help or usage for more "
      "information on available flags"};
  EXPECT_EQ(expected, warnings);
}

// A pid file naming a reaped pid is reported as not running, removed, and the async start
// proceeds; the daemon's own pid then replaces it.
TEST_F(StartTest, StalePidFileOfADeadProcessIsRemovedAndTheStartGoesOn) {
  WriteProcessJson({});
  pid_t dead = DeadPid();
  ASSERT_TRUE(WriteFile(pid_file(), std::to_string(dead)));
  ChildResult result = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(
      result.err, "ERROR", kControl,
      "Process manager is not running: pid=" + std::to_string(dead)));
  // The daemon has written its own pid since.
  EXPECT_NE(dead, PidInFile());
  EXPECT_TRUE(IsAlive(PidInFile()));
}

// A live pid is not enough: the pid of this test binary is alive but not the manager, so it is
// reported as not running and the start goes ahead.
TEST_F(StartTest, PidFileNamingAnotherProgramIsNotTakenForTheManager) {
  WriteProcessJson({});
  // This test's own pid is alive, but it is not the process manager.
  ASSERT_TRUE(WriteFile(pid_file(), std::to_string(getpid())));
  ChildResult result = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(
      result.err, "ERROR", kControl,
      "Process manager is not running: pid=" + std::to_string(getpid())));
}

// Dropping the execute bit makes exec fail in the child, which then exits 127. Exactly one ERROR
// line is logged for it, and the control code reports the same 127.
TEST_F(StartTest, ExecFailureGives127) {
  WriteProcessJson({});
  ASSERT_EQ(0, chmod(manager().c_str(), 0644));
  ChildResult result = RunCli({"start", "vorn"});
  EXPECT_EQ(127, result.exit_code) << result.err;
  EXPECT_EQ(1, CountLogLines(result.err, "ERROR",
                             "Unable to execvp child 'process_manager'"));
  EXPECT_TRUE(HasLogLine(result.err, "INFO", kControl,
                         "Process manager has stopped: exit_code=127"));
}

// The wrapper is launched with the manager's full command line after its own path. The logshim
// logs what it runs, and the manager's recorded argv[0] is the manager itself, so the wrapper
// passed the command on unchanged.
TEST_F(StartTest, LogWrapperRunsTheProcessManager) {
  std::string shim = InstallLogshim();
  WriteProcessJson({"--run-time-ms=0"});
  ChildResult result = RunCli({"start", "vorn", "--log-wrapper-path=" + shim});
  EXPECT_EQ(0, result.exit_code) << result.err;
  // The manager's command line as process.json builds it: the program, the two record switches,
  // then --run-time-ms=0.
  std::string manager_line =
      manager() + " --record-command-line=" + args_file() +
      " --record-signals=" + signals_file() + " --run-time-ms=0";
  EXPECT_TRUE(HasLogLine(result.err, "INFO", "child_launch.cc",
                         "Run process_manager: " + shim + " " + manager_line));
  EXPECT_TRUE(HasLogLine(result.err, "INFO", "logshim.cc",
                         "logshim: running " + manager_line));
  ASSERT_FALSE(RecordedArgs().empty());
  EXPECT_EQ(manager(), RecordedArgs()[0]);
}

// A wrapper path that does not exist is reported once, and the manager is launched directly, so
// exactly one launch line starts with the manager path.
TEST_F(StartTest, MissingLogWrapperIsReportedAndSkipped) {
  WriteProcessJson({"--run-time-ms=0"});
  ChildResult result =
      RunCli({"start", "vorn", "--log-wrapper-path=" + Path("no_shim")});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_TRUE(HasLogLine(
      result.err, "ERROR", "child_launch.cc",
      "Log wrapper executable not valid. Ignoring it: " + Path("no_shim")));
  EXPECT_EQ(1, CountLogLines(result.err, "INFO",
                             "Run process_manager: " + manager() + " "));
}

// An empty text matches every ERROR line, so no error of any kind is logged; an empty wrapper path
// launches the manager directly.
TEST_F(StartTest, EmptyLogWrapperPathMeansNoWrapperAndNoMessage) {
  WriteProcessJson({"--run-time-ms=0"});
  ChildResult result = RunCli({"start", "vorn", "--log-wrapper-path="});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", ""));
  EXPECT_EQ(1, CountLogLines(result.err, "INFO",
                             "Run process_manager: " + manager() + " "));
}

// Each refusal caused by process.json exits 2: a missing file, an entry whose program does not
// exist (one extra line names the entry and its index 0), and an array with no process_manager
// entry.
TEST_F(StartTest, RefusalsBecauseOfProcessJsonGiveStatus2) {
  ChildResult missing = RunCli({"start", "vorn"});
  EXPECT_EQ(2, missing.exit_code);
  EXPECT_TRUE(HasLogLine(
      missing.err, "ERROR", kControl,
      "Invalid or unreadable process json file: " + Path("process.json")));

  WriteRawProcessJson(R"([{"name": "process_manager",
                           "command": ["${DIR_EXE}/no_such_program"]}])");
  ChildResult absent_program = RunCli({"start", "vorn"});
  EXPECT_EQ(2, absent_program.exit_code);
  EXPECT_TRUE(HasLogLine(
      absent_program.err, "ERROR", kControl,
      "Could not verify executable paths for entries in json file: " +
          Path("process.json")));
  EXPECT_EQ(1, CountLogLines(absent_program.err, "ERROR",
                             "Program of entry 'process_manager' (index=0)"));

  WriteRawProcessJson("[]");
  ChildResult no_manager = RunCli({"start", "vorn", "async"});
  EXPECT_EQ(2, no_manager.exit_code);
  EXPECT_TRUE(HasLogLine(no_manager.err, "ERROR", kControl,
                         "Cannot find 'process_manager' in process configs."));
}

// For an async start the switch only earns a warning. The pid file is the one the daemon wrote,
// and it names the single running instance, not the CLI process that detached.
TEST_F(StartTest, AsyncStartDoesNotStoreThePidOfTheProcessThatDetaches) {
  WriteProcessJson({"--remove-pid-file"});
  ChildResult result =
      RunCli({"start", "vorn", "async", "--store-process-manager-pid"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ(1, CountLogLines(result.err, "WARNING",
                             "--store-process-manager-pid applies to the "
                             "blocking start only"));
  // The file names the daemon (written by the daemon itself), which lives.
  pid_t recorded = PidInFile();
  EXPECT_EQ(std::vector<pid_t>{recorded}, RunningInstances(manager_name()));
}

// Running the CLI through "env --ignore-signal=CHLD" starts it with SIGCHLD ignored. Under POSIX,
// children are then reaped automatically and waiting for them fails. The test requires the
// manager's status 3 to arrive anyway, with no "Cannot wait" error.
TEST_F(StartTest, InheritedIgnoredSigchldDoesNotLoseTheExitCode) {
  WriteProcessJson({"--run-time-ms=0", "--exit-code=3"});
  ChildOptions options = CliOptions({"start", "vorn"});
  options.argv.insert(options.argv.begin(), {"env", "--ignore-signal=CHLD"});
  ChildResult result = RunChild(options);
  EXPECT_EQ(3, result.exit_code) << result.err;
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", "Cannot wait"));
}

// symlink and link share the (target, path) signature, so one loop tries both kinds of link. Each
// iteration requires the target's content and 0600 mode to stay unchanged. The second make_link
// can succeed only because the first run removed the link at the pid path.
TEST_F(StartTest, PidFileIsNeverWrittenThroughALink) {
  WriteProcessJson({"--run-time-ms=0"});
  // Another user's file, linked at the pid path either way: the link itself
  // is replaced, then deleted when the manager ends.
  std::string target = Path("precious");
  ASSERT_TRUE(WriteFile(target, "keep", 0600));
  ASSERT_EQ(0, geteuid() == 0 ? chown(target.c_str(), 65534, 65534) : 0);
  for (auto make_link : {symlink, link}) {
    ASSERT_EQ(0, make_link(target.c_str(), pid_file().c_str()));
    ChildResult result =
        RunCli({"start", "vorn", "--store-process-manager-pid"});
    EXPECT_EQ(0, result.exit_code) << result.err;
    EXPECT_EQ(0, CountLogLines(result.err, "ERROR", "pid")) << result.err;
    EXPECT_EQ("keep", ReadFile(target));
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
  }
}

// The pid path is a directory; the blocking start still returns 0, logs that it cannot delete the
// path, and leaves the directory in place.
TEST_F(StartTest, PidPathThatIsNotAFileIsLeftInPlace) {
  WriteProcessJson({"--run-time-ms=0"});
  ASSERT_EQ(0, mkdir(pid_file().c_str(), 0755));
  ChildResult result = RunCli({"start", "vorn"});
  EXPECT_EQ(0, result.exit_code);
  EXPECT_TRUE(HasLogLine(result.err, "ERROR", kControl,
                         "Cannot delete pid file: path=" + pid_file()));
  EXPECT_TRUE(WaitForFile(pid_file(), 0));
}

// "${DIR_EXE}/" names the folder itself, which passes the existence check but cannot be executed,
// so the launch gives 127. The scan for other manager instances is skipped with one error, so no
// "Another process manager" line can appear.
TEST_F(StartTest, ProgramWithoutAnExecutableNameIsNeverScannedFor) {
  WriteRawProcessJson(
      R"([{"name": "process_manager", "command": ["${DIR_EXE}/"]}])");
  ChildResult result = RunCli({"start", "vorn"});
  // The folder exists, so the check passes; running it cannot work.
  EXPECT_EQ(127, result.exit_code) << result.err;
  EXPECT_EQ(1, CountLogLines(result.err, "ERROR",
                             "Program of process config has no executable "
                             "name; not looking for its processes: "
                             "name=process_manager"));
  EXPECT_EQ(0, CountLogLines(result.err, "ERROR", "Another process manager"));
}

// A blocking start that is to record the pid never runs the manager
// unrecorded: it refuses, or stops it when storing fails after the launch.
TEST_F(StartTest, ManagerNeverRunsUnrecorded) {
  // First case: a directory at the pid path makes the start refuse with 1 before any launch, so
  // the manager never writes its args file.
  WriteProcessJson({});
  ASSERT_EQ(0, mkdir(pid_file().c_str(), 0755));
  ChildResult planted =
      RunCli({"start", "vorn", "--store-process-manager-pid"}, 10000);
  EXPECT_EQ(1, planted.exit_code) << planted.err;
  EXPECT_FALSE(WaitForFile(args_file(), 0));
  // The second case needs root and a pid namespace to mount a tmpfs; other runs stop after the
  // first case.
  if (geteuid() != 0 || !InPidNamespace()) return;  // to mount a full disk
  ASSERT_EQ(0, mkdir(Path("full").c_str(), 0755));
  // A tmpfs limited to one inode has that inode taken by its root directory, so creating the pid
  // file fails after the manager has already been launched.
  ASSERT_EQ(0, mount("none", Path("full").c_str(), "tmpfs", 0, "nr_inodes=1"));
  ChildResult full = RunCli({"start", "vorn", "--store-process-manager-pid",
                             "--process-manager-pid-path=" + Path("full/p")},
                            10000);
  // Unmounted at once, before the checks, so a failed expectation cannot leave the mount behind.
  umount(Path("full").c_str());
  EXPECT_EQ(1, full.exit_code) << full.err;
  // Storing failed after the launch, so the CLI must have stopped the manager: status 1 and no
  // running instance.
  EXPECT_TRUE(RunningInstances(manager_name()).empty());
}

// "help" lists what process.json declares, and never dies on a bad one.
class HelpTest : public PackageTest {};

// A service's external flags are listed under its name; a value_expression is shown after "=", a
// description goes on an indented line below, and a flag without a description shows only its
// name.
TEST_F(HelpTest, ListsTheServicesExternalFlags) {
  WriteProcessJson({}, R"("external_flags": [
      {"name": "restart-limit", "description": "Restarts before giving up.",
       "value_expression": "<count>"}, {"name": "safe-mode"}])");
  ChildResult result = RunCli({"--help"});
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_NE(std::string::npos,
            result.out.find("\noptions for service \"process_manager\":\n"
                            "  --restart-limit=<count>\n"
                            "      Restarts before giving up.\n"
                            "  --safe-mode\n"
                            "\n\n"))
      << result.out;
}

TEST_F(HelpTest, UnusableProcessJsonGivesUsageWithoutServicesAndStatus1) {
  // The lambdas capture nothing, so they convert to plain function pointers and fit the make
  // field.
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case kCases[] = {
      {"directory", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
      {"empty", [](const std::string& p) { WriteFile(p, ""); }},
      {"invalid", [](const std::string& p) { WriteFile(p, "[{]"); }},
      {"bad entry",
       [](const std::string& p) { WriteFile(p, R"([{"name": "x"}])"); }},
  };
  // RemoveTree clears whatever the previous case left, including the directory, so each case
  // starts from an absent process.json.
  for (const Case& c : kCases) {
    RemoveTree(Path("process.json"));
    c.make(Path("process.json"));
    ChildResult result = RunCli({"--help"});
    // Every kind of unusable file gives status 1, no terminating signal, and the general options
    // section without any service section.
    EXPECT_EQ(1, result.exit_code) << c.what << "\n" << result.err;
    EXPECT_EQ(0, result.term_signal) << c.what;
    EXPECT_NE(std::string::npos, result.out.find("\noptions:\n")) << c.what;
    EXPECT_EQ(std::string::npos, result.out.find("options for service"))
        << c.what;
  }
}

}  // namespace
}  // namespace test
}  // namespace vorn
