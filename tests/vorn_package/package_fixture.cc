// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/vorn_package/package_fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "base/files/process.h"
#include "tests/support/files.h"

namespace vorn {
namespace test {

namespace {

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The state letter of /proc/<pid>/stat, or 0 when it cannot be read.
char ProcessState(pid_t pid) {
  // The command name in /proc/<pid>/stat sits in parentheses and may itself hold spaces or ')', so
  // the last ')' ends it and the state letter comes one space after. For example, "42 (a) b) S 1"
  // gives 'S'.
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  // At least two characters must follow ')' for paren + 2 to be in range; an empty or short text
  // gives 0.
  if (paren == std::string::npos || paren + 2 >= stat.size()) return 0;
  return stat[paren + 2];
}

}  // namespace

// A final line feed adds no empty last line: "a\nb\n" gives {"a", "b"}, and "a\n\nb" keeps the
// empty middle line. An empty text gives no lines at all.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Only '"' and '\\' get a backslash, so a"b becomes "a\"b"; every other character is copied as it
// is.
std::string JsonQuote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool IsAlive(pid_t pid) {
  // Signal 0 sends nothing and only tests that the pid exists and can be signalled. Pids of 0 and
  // below are turned away first, since kill() treats them as process groups.
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  char state = ProcessState(pid);
  // A zombie still passes kill(pid, 0) until it is reaped, so the 'Z' state is what rules it out.
  // An unreadable state counts as not alive.
  return state != 0 && state != 'Z';
}

bool PackageTest::InPidNamespace() {
  // Only the exact value "1" counts; unset and any other value give false.
  return Environment("VORN_PID_NAMESPACE") == "1";
}

bool PackageTest::UnderEmulator() { return !EmulatorPrefix().empty(); }

void PackageTest::SetUp() {
  // A fatal ASSERT here ends SetUp, and gtest then skips the test body.
  dir_ = std::make_unique<ScopedTempDir>();
  ASSERT_TRUE(dir_->valid());
  std::string cli = Environment("VORN_CLI");
  ASSERT_FALSE(cli.empty()) << "VORN_CLI must name the vorn_cli binary";
  ASSERT_FALSE(Environment("VORN_PROCESS_MANAGER").empty());
  ASSERT_FALSE(Environment("VORN_LOGSHIM").empty());

  // "<test name>_<pid>": unique across the tests of this program and across
  // programs that run at the same time (other builds of the suite too).
  std::string test_name =
      testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string stem;
  // The name is cut to 40 characters and every character that is not alphanumeric becomes '_'.
  // This keeps the stem a plain file name, so "Start/1" becomes "Start_1".
  for (char c : test_name.substr(0, 40)) {
    stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  // For example, "BlockingStart_4711".
  name_stem_ = stem + "_" + std::to_string(getpid());

  // The CLI copy keeps the fixed name "vorn_cli" and is not added to names_, so TearDown never
  // searches for it.
  cli_ = Path("vorn_cli");
  ASSERT_TRUE(CopyFile(cli, cli_));
  manager_ = InstallStandIn(Environment("VORN_PROCESS_MANAGER"), "pm");
  ASSERT_FALSE(manager_.empty());
  // The bare file name, for example "pm_<stem>", which WriteProcessJson puts after "${DIR_EXE}/".
  manager_name_ = manager_.substr(manager_.rfind('/') + 1);
}

void PackageTest::TearDown() {
  // Nothing of this test may outlive it: processes under its names are
  // killed by pid (never by a name pattern).
  for (const std::string& name : names_) {
    // Every instance gets SIGKILL before any wait, so the waits below overlap instead of adding up
    // one after another.
    for (pid_t pid : RunningInstances(name)) kill(pid, SIGKILL);
  }
  for (const std::string& name : names_) {
    // The list is read again, so processes that are already gone are not waited for.
    for (pid_t pid : RunningInstances(name)) WaitUntilGone(pid, 5000);
  }
  // The folder goes only after the processes that may use it have been killed and waited for.
  dir_.reset();
}

std::string PackageTest::InstallStandIn(const std::string& source,
                                        const std::string& role) {
  std::string name = role + "_" + name_stem_;
  std::string path = Path(name);
  if (!CopyFile(source, path)) return "";
  // Makes the copy executable, whatever mode CopyFile left on it.
  chmod(path.c_str(), 0755);
  // The name is recorded only after a successful copy, so TearDown searches only for names that
  // exist.
  names_.push_back(name);
  return path;
}

std::string PackageTest::InstallManagerCopy(const std::string& role) {
  return InstallStandIn(Environment("VORN_PROCESS_MANAGER"), role);
}

std::string PackageTest::InstallLogshim() {
  return InstallStandIn(Environment("VORN_LOGSHIM"), "logshim");
}

void PackageTest::WriteProcessJson(
    const std::vector<std::string>& args, const std::string& entry_extra,
    const std::vector<std::string>& more_entries) {
  // ${DIR_EXE} and ${DIR_TEMP} stay literal for vorn_cli to expand. Because vorn_cli runs with
  // TMPDIR set to the folder, the record files become args_file() and signals_file().
  std::string command = JsonQuote("${DIR_EXE}/" + manager_name_) + ", " +
                        JsonQuote("--record-command-line=${DIR_TEMP}/" +
                                  std::string("manager.args")) +
                        ", " +
                        JsonQuote("--record-signals=${DIR_TEMP}/" +
                                  std::string("manager.signals"));
  for (const std::string& arg : args) command += ", " + JsonQuote(arg);
  std::string text =
      "[\n  {\"name\": \"process_manager\", \"command\": [" + command + "]";
  // entry_extra is pasted raw, not quoted, so it must already be valid JSON members.
  if (!entry_extra.empty()) text += ",\n   " + entry_extra;
  text += "}";
  for (const std::string& entry : more_entries) text += ",\n  " + entry;
  text += "\n]\n";
  WriteRawProcessJson(text);
}

void PackageTest::WriteRawProcessJson(const std::string& text) {
  ASSERT_TRUE(WriteFile(Path("process.json"), text));
}

ChildOptions PackageTest::CliOptions(
    const std::vector<std::string>& args) const {
  ChildOptions options;
  options.argv = WithEmulator({cli_});
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // TMPDIR is the folder, so ${DIR_TEMP} and the default pid file resolve inside it.
  options.env = {{"TMPDIR", dir()}};
  options.cwd = dir();
  return options;
}

ChildResult PackageTest::RunCli(const std::vector<std::string>& args,
                                int timeout_ms) {
  ChildOptions options = CliOptions(args);
  options.timeout_ms = timeout_ms;
  return RunChild(options);
}

bool PackageTest::StartCli(const std::vector<std::string>& args,
                           ChildProcess* child) {
  // Unlike RunCli, no timeout is set here.
  return child->Start(CliOptions(args));
}

bool PackageTest::StartProgram(const std::vector<std::string>& argv,
                               ChildProcess* child) {
  // Same folder and TMPDIR as the CLI, but argv is used exactly as given, with no emulator prefix.
  ChildOptions options;
  options.argv = argv;
  options.env = {{"TMPDIR", dir()}};
  options.cwd = dir();
  return child->Start(options);
}

std::vector<pid_t> PackageTest::RunningInstances(
    const std::string& name) const {
  std::vector<pid_t> pids;
  std::vector<pid_t> found;
  base::ListProcessIds(&pids);
  for (pid_t pid : pids) {
    std::string exe;
    // Processes whose executable path cannot be read are skipped, and so are zombies.
    if (!base::GetProcessExecutablePath(pid, &exe) || !IsAlive(pid)) continue;
    exe = exe.substr(exe.rfind('/') + 1);
    // Linux appends " (deleted)" to /proc/<pid>/exe once the binary file is removed, so such
    // processes still match.
    if (exe == name || exe == name + " (deleted)") found.push_back(pid);
  }
  return found;
}

bool PackageTest::WaitForFile(const std::string& path, int timeout_ms) const {
  int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  // Polls every 5 ms, so it may return up to one sleep after the deadline.
  while (access(path.c_str(), F_OK) != 0) {
    if (MonotonicMilliseconds() > deadline) return false;
    usleep(5000);
  }
  return true;
}

bool PackageTest::WaitUntilGone(pid_t pid, int timeout_ms) const {
  int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  while (IsAlive(pid)) {
    if (MonotonicMilliseconds() > deadline) return false;
    usleep(5000);
  }
  return true;
}

std::vector<std::string> PackageTest::RecordedArgs() const {
  return SplitLines(ReadFile(args_file()));
}

std::vector<int64_t> PackageTest::RecordedSigterms(
    const std::string& path) const {
  std::vector<int64_t> times;
  for (const std::string& line :
       SplitLines(ReadFile(path.empty() ? signals_file() : path))) {
    // A compare with a count works on lines shorter than 8 characters, which simply don't match.
    // Lines for other signals are ignored.
    if (line.compare(0, 8, "SIGTERM ") == 0) {
      // "SIGTERM 12345" gives 12345; with no digits strtoll gives 0.
      times.push_back(std::strtoll(line.c_str() + 8, nullptr, 10));
    }
  }
  return times;
}

pid_t PackageTest::PidInFile() const {
  std::string text = ReadFile(pid_file());
  if (text.empty()) return 0;
  // Text that is not a number also gives 0.
  return static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
}

pid_t PackageTest::WaitForPidInFile(int timeout_ms) const {
  int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  for (;;) {
    pid_t pid = PidInFile();
    // IsAlive rejects 0, so a missing pid file or a dead pid keeps the loop polling until the
    // deadline.
    if (IsAlive(pid)) return pid;
    if (MonotonicMilliseconds() > deadline) return 0;
    usleep(5000);
  }
}

}  // namespace test
}  // namespace vorn
