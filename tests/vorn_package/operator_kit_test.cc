// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// What the device package gives an operator beside vorn_cli: the manual page
// and the bash completion (both generated from the usage tables), the init
// script run against a package of the test's own inside its PID namespace,
// the page and the scripts passed by their linters, and the systemd unit
// checked by systemd-analyze.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/vorn_package/package_fixture.h"
#include "vorn_package/usage.h"

namespace vorn {
namespace test {
namespace {

// Each row of the tables must be a tagged paragraph of the page: the name
// as the tag, in quotes, with "=" before the placeholder of a switch.
TEST(ManPageTest, TagsEveryCommandAndSwitchOfTheTables) {
  std::string page = ReadFile(VORN_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << VORN_MAN_PAGE;
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) {
    page.replace(at, 2, "-");
  }
  auto expect_tag = [&](const UsageEntry& row, const std::string& prefix,
                        const char* joiner) {
    std::string tag = "\"" + prefix + row.name;
    tag += row.placeholder ? joiner + std::string("\" \"") : "\"\n";
    EXPECT_NE(std::string::npos, page.find(tag)) << tag;
  };
  for (size_t i = 0; i < kCommandUsageCount; ++i) {
    expect_tag(kCommandUsage[i], "", "");
  }
  for (size_t i = 0; i < kStatusCommandUsageCount; ++i) {
    expect_tag(kStatusCommandUsage[i], "status ", " ");
  }
  for (size_t i = 0; i < kOptionUsageCount; ++i) {
    expect_tag(kOptionUsage[i], "--", "=");
  }
  for (size_t i = 0; i < kUnlistedOptionUsageCount; ++i) {
    expect_tag(kUnlistedOptionUsage[i], "--", "=");
  }
  for (size_t i = 0; i < kUnlistedCommandUsageCount; ++i) {
    expect_tag(kUnlistedCommandUsage[i], "", "");
  }
}

// vorn_cli_docs dates the page from SOURCE_DATE_EPOCH, whole seconds from 0
// up; any other value fails the generation.
TEST(ManPageTest, DatesThePageFromSourceDateEpoch) {
  const char* docs = getenv("VORN_CLI_DOCS");
  if (docs == nullptr) GTEST_SKIP() << "vorn_cli_docs is not this build's own";
  ScopedTempDir dir;
  ASSERT_TRUE(dir.valid() && WriteFile(dir.Path("page.in"), "@DATE@\n"));
  auto run = [&](const char* epoch) {
    return RunChild(
        {{docs, "man", dir.Path("page.in"), dir.Path("page"), "1.0"},
         {{"SOURCE_DATE_EPOCH", epoch}}});
  };
  for (const auto& [epoch, date] : {std::pair{"0", "1970-01-01\n"},
                                    {"86399", "1970-01-01\n"},
                                    {"1797163200", "2026-12-13\n"}}) {
    EXPECT_EQ(0, run(epoch).exit_code) << epoch;
    EXPECT_EQ(date, ReadFile(dir.Path("page"))) << epoch;
  }
  for (const char* epoch : {"-1", "", "12x", " 5", "99999999999999999999"}) {
    const ChildResult result = run(epoch);
    EXPECT_EQ(1, result.exit_code) << epoch;
    EXPECT_NE(std::string::npos,
              result.err.find("SOURCE_DATE_EPOCH is not a number of seconds"))
        << "SOURCE_DATE_EPOCH=\"" << epoch << "\": " << result.err;
  }
}

class CompletionTest : public PackageTest {
 protected:
  // COMPREPLY after completing the last of `words` (vorn_cli's copy first).
  std::set<std::string> Complete(const std::vector<std::string>& words) {
    ChildOptions options;
    const char* script =
        "source \"$0\"; COMP_WORDS=(\"$@\"); "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vorn_cli; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"";
    options.argv = {"bash", "--norc", "-c", script, VORN_BASH_COMPLETION,
                    cli()};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.env = {{"TMPDIR", dir()}};
    ChildResult result = RunChild(options);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("", result.err);  // nothing reaches the terminal
    std::set<std::string> reply;
    std::istringstream lines(result.out);
    for (std::string word; std::getline(lines, word);) {
      if (!word.empty()) reply.insert(word);
    }
    return reply;
  }
};

TEST_F(CompletionTest, OffersTheWordsThatCanFollow) {
  WriteProcessJson({}, R"("external_flags": [
      {"name": "restart-limit", "value_expression": "<count>"},
      {"name": "no-audio"}])");
  using Words = std::set<std::string>;
  EXPECT_EQ(Words({"start", "stop", "kill", "status", "check", "metrics"}),
            Complete({""}));
  EXPECT_EQ(Words({"start", "status", "stop"}), Complete({"st"}));
  EXPECT_EQ(Words({"vorn"}), Complete({"start", ""}));
  EXPECT_EQ(Words({"vorn"}), Complete({"check", ""}));
  EXPECT_EQ(Words({"async"}), Complete({"start", "vorn", ""}));
  EXPECT_EQ(Words(), Complete({"stop", "vorn", ""}));
  // Switches and their values are skipped when finding the command word.
  EXPECT_EQ(Words({"vorn"}),
            Complete({"--quiet", "kill", "--status-timeout", "=", "5", ""}));
  EXPECT_EQ(Words({"help", "get_app_config", "discovery"}),
            Complete({"status", ""}));
  EXPECT_EQ(Words(), Complete({"status", "discovery", ""}));
  EXPECT_EQ(Words({"--status-timeout="}), Complete({"--status-t"}));
  EXPECT_EQ(Words({"--vmodule=", "--version", "--vorn-cli-socket-file-path=",
                   "--vorn-package-env=", "--v="}),
            Complete({"--v"}));
  // The service flags come from the completed program's own --help, which
  // bash cannot run under the cross build (no binfmt for qemu-arm).
  if (!UnderEmulator()) {
    EXPECT_EQ(Words({"--restart-limit="}), Complete({"stop", "--res"}));
    EXPECT_EQ(Words({"--no-audio"}), Complete({"--no"}));
  }

  // The value of a *-path or *-file switch completes as a file name, that of
  // --status-output as its format, others not.
  ASSERT_TRUE(WriteFile(Path("pidfile"), ""));
  EXPECT_EQ(Words({Path("pidfile")}),
            Complete({"--process-manager-pid-path", "=", Path("pidf")}));
  EXPECT_EQ(Words({Path("pidfile")}),
            Complete({"--metrics-file", "=", Path("pidf")}));
  EXPECT_EQ(Words({"json"}), Complete({"--status-output", "=", ""}));
  EXPECT_EQ(Words(), Complete({"--status-timeout", "=", ""}));

  // A broken process.json gives no service flags.
  WriteRawProcessJson("[{\"name\": ");
  std::set<std::string> reply = Complete({"--"});
  EXPECT_EQ(1u, reply.count("--help"));
  EXPECT_EQ(kOptionUsageCount + kUnlistedOptionUsageCount, reply.size());
}

// The number of lines of `text` that hold `part`.
int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (const std::string& line : SplitLines(text)) {
    count += line.find(part) != std::string::npos;
  }
  return count;
}

class InitScriptTest : public PackageTest {
 protected:
  // The init script on the test's package; pid file and state in its folder.
  ChildResult Init(const std::string& action, const std::string& pid = "") {
    ChildOptions options;
    options.argv = {"sh", VORN_INIT_SCRIPT, action};
    options.env = {{"VORN_CLI", cli()},
                   {"TMPDIR", dir()},
                   {"VORN_HOME", Path("home")},
                   {"VORN_PID_FILE", pid.empty() ? pid_file() : pid},
                   {"VORN_DEFAULTS", Path("vorn.default")}};
    options.cwd = "/";
    options.timeout_ms = 20000;
    return RunChild(options);
  }
  int RunInit(const std::string& action, const std::string& pid = "") {
    return Init(action, pid).exit_code;
  }
};

TEST_F(InitScriptTest, StartStatusStopRestartForceStop) {
  if (!InPidNamespace() || UnderEmulator()) {
    GTEST_SKIP() << "needs a PID namespace of its own and a native vorn_cli";
  }
  // Without process.json: not configured, said once; nothing starts.
  ChildResult unconfigured = Init("restart");
  EXPECT_EQ(0, unconfigured.exit_code);
  EXPECT_EQ(1, CountLines(unconfigured.out + unconfigured.err,
                          "not configured, nothing started: no " +
                              Path("process.json")))
      << unconfigured.out << unconfigured.err;
  EXPECT_EQ(3, RunInit("status"));

  // HOME is the state folder the start makes; the console shows the LSB line.
  WriteProcessJson({"--state=${DIR_HOME}/data"});
  EXPECT_EQ(3, RunInit("status"));
  EXPECT_EQ(0, RunInit("stop"));  // stopping a stopped service succeeds
  ChildResult started = Init("start");
  ASSERT_EQ(0, started.exit_code) << started.err;
  EXPECT_EQ(0, CountLines(started.out + started.err, ":INFO:")) << started.err;
  EXPECT_EQ(1, CountLines(ReadFile(args_file()),
                          "--state=" + Path("home") + "/data"));
  EXPECT_EQ(0, RunInit("status"));
  pid_t first = PidInFile();
  EXPECT_TRUE(IsAlive(first));
  EXPECT_EQ(0, RunInit("start"));  // already running: nothing more starts
  EXPECT_EQ(1u, RunningInstances(manager_name()).size());

  ASSERT_EQ(0, RunInit("restart"));
  EXPECT_TRUE(WaitUntilGone(first, 5000));
  pid_t second = PidInFile();
  EXPECT_NE(first, second);
  EXPECT_TRUE(IsAlive(second));

  EXPECT_EQ(0, RunInit("stop"));
  EXPECT_TRUE(WaitUntilGone(second, 5000));
  EXPECT_EQ(3, RunInit("status"));

  ASSERT_EQ(0, RunInit("start"));
  pid_t third = PidInFile();
  EXPECT_EQ(0, RunInit("force-stop"));
  EXPECT_TRUE(WaitUntilGone(third, 5000));
  EXPECT_EQ(3, RunInit("status"));
  EXPECT_TRUE(RunningInstances(manager_name()).empty());

  // A record naming another program's live process (this test's) neither
  // blocks a start nor fails a stop: vorn_cli drops it.
  const std::string test_pid = std::to_string(getpid());
  ASSERT_TRUE(WriteFile(pid_file(), test_pid));
  EXPECT_EQ(0, RunInit("stop"));
  ASSERT_TRUE(WriteFile(pid_file(), test_pid));
  ASSERT_EQ(0, RunInit("start"));
  pid_t fourth = PidInFile();
  EXPECT_NE(getpid(), fourth);
  EXPECT_TRUE(IsAlive(fourth));
  EXPECT_EQ(0, RunInit("stop"));
  EXPECT_TRUE(WaitUntilGone(fourth, 5000));

  // Files planted at the pid path: none blocks the script, none counts as a
  // running package, and none is taken for a stopped one either: the status
  // is unknown and a stop fails.
  const std::string other_writable = Path("other_writable");
  ASSERT_TRUE(WriteFile(other_writable, test_pid));
  ASSERT_EQ(0, chmod(other_writable.c_str(), 0666));
  const std::vector<std::string> plants = {
      "mkfifo \"$0\"", "ln -s /dev/zero \"$0\"", "echo 1 >\"$0\"",
      "echo 0 >\"$0\"", "cp -p \"$1\" \"$0\""};
  for (const std::string& plant : plants) {
    ChildOptions options;
    options.argv = {"sh", "-c", plant, pid_file(), other_writable};
    ASSERT_EQ(0, RunChild(options).exit_code) << plant;
    EXPECT_EQ(4, RunInit("status")) << plant;
    EXPECT_EQ(1, RunInit("stop")) << plant;
    unlink(pid_file().c_str());
  }

  // The running package's record with a second name is not trusted: its
  // status is unknown, and a stop fails rather than report it stopped.
  ASSERT_EQ(0, RunInit("start"));
  pid_t fifth = PidInFile();
  ASSERT_EQ(0, link(pid_file().c_str(), Path("kept").c_str()));
  EXPECT_EQ(4, RunInit("status"));
  EXPECT_EQ(1, RunInit("stop"));
  EXPECT_TRUE(IsAlive(fifth));
  ASSERT_EQ(0, unlink(Path("kept").c_str()));
  EXPECT_EQ(0, RunInit("stop"));

  // VORN_PID_FILE reaches vorn_cli (and through it the process manager).
  const std::string custom = Path("custom.pid");
  ASSERT_EQ(0, RunInit("start", custom));
  EXPECT_FALSE(WaitForFile(pid_file(), 0));
  EXPECT_EQ(0, RunInit("status", custom));
  EXPECT_EQ(3, RunInit("status"));
  EXPECT_EQ(0, RunInit("stop", custom));
  EXPECT_EQ(3, RunInit("status", custom));

  // The flags file (/etc/default/vorn) sets the pid file and start's switches.
  ASSERT_TRUE(WriteFile(Path("vorn.default"),
                        "VORN_PID_FILE=" + custom + "\nVORN_OPTS='--quiet'\n"));
  ASSERT_EQ(0, RunInit("start"));
  EXPECT_TRUE(WaitForFile(custom, 5000));
  EXPECT_EQ(0, RunInit("status"));
  EXPECT_EQ(0, RunInit("stop"));
  EXPECT_EQ(3, RunInit("status"));
  unlink(Path("vorn.default").c_str());

  // Actions LSB names but the script does not implement.
  EXPECT_EQ(3, RunInit("reload"));
  EXPECT_EQ(3, RunInit("try-restart"));

  // Removed but not purged: the script is still there, the program is not.
  for (const auto& [action, expected] :
       {std::pair<const char*, int>{"start", 0}, {"stop", 0}, {"status", 4}}) {
    ChildOptions options;
    options.argv = {"sh", VORN_INIT_SCRIPT, action};
    options.env = {{"VORN_CLI", Path("removed/vorn_cli")}, {"TMPDIR", dir()}};
    EXPECT_EQ(expected, RunChild(options).exit_code) << action;
  }

  // A pid file whose process is gone; a process.json that refuses the start.
  ASSERT_TRUE(WriteFile(pid_file(), "999999"));
  EXPECT_EQ(1, RunInit("status"));
  unlink(pid_file().c_str());
  // A refused start shows vorn_cli's lines after the outcome.
  WriteRawProcessJson("[");
  ChildResult refused = Init("start");
  EXPECT_EQ(6, refused.exit_code);
  EXPECT_EQ(1, CountLines(refused.err, "Invalid or unreadable process json"))
      << refused.err;
  EXPECT_EQ(2, RunInit("bogus"));
}

// The page, the init script and the completion as their linters see them:
// nothing to report. lexgrog prints the NAME line it found, which is what
// mandb indexes for apropos.
TEST(OperatorKitLintTest, LintersReportNothing) {
  struct Lint {
    std::vector<std::string> argv;
    std::string expected_out;
  };
  const Lint lints[] = {
      {{"mandoc", "-T", "lint", "-W", "all", VORN_MAN_PAGE}, ""},
      {{"lexgrog", VORN_MAN_PAGE},
       std::string(VORN_MAN_PAGE) +
           ": \"vorn_cli - start, stop and query the vorn receiver "
           "package\"\n"},
      {{"sh", "-n", VORN_INIT_SCRIPT}, ""},
      {{"mandoc", "-T", "lint", "-W", "all", VORN_FORMAT_MAN_PAGE}, ""},
      {{"lexgrog", VORN_FORMAT_MAN_PAGE},
       std::string(VORN_FORMAT_MAN_PAGE) +
           ": \"process.json - the vorn receiver package's list of "
           "processes\"\n"},
      {{"shellcheck", VORN_INIT_SCRIPT}, ""},
      {{"shellcheck", "--shell=bash", VORN_BASH_COMPLETION}, ""},
  };
  for (const Lint& lint : lints) {
    ChildOptions options;
    options.argv = {"sh", "-c", "command -v \"$0\" >/dev/null || exit 99",
                    lint.argv[0]};
    if (RunChild(options).exit_code == 99) {
      std::cout << "note: " << lint.argv[0] << " is not installed; skipped\n";
      continue;
    }
    options.argv = lint.argv;
    ChildResult result = RunChild(options);
    EXPECT_EQ(0, result.exit_code) << lint.argv[0] << ": " << result.err;
    EXPECT_EQ(lint.expected_out, result.out) << lint.argv[0];
    EXPECT_EQ("", result.err) << lint.argv[0];
  }
}

// The stand-ins print their usage and exit 0, starting nothing (the manager
// would run until signalled, logshim would run a program called --help).
TEST(StandInsTest, HelpPrintsTheUsageAndExits) {
  for (const char* variable :
       {"VORN_PROCESS_MANAGER", "VORN_LOGSHIM", "VORN_SHELL_SIM"}) {
    const std::string program = getenv(variable);
    ChildOptions options({program, "--help"}, {});
    options.timeout_ms = 5000;
    ChildResult result = RunChild(options);
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(0, result.exit_code) << name;
    EXPECT_EQ(0u, result.out.find("Usage: " + name + " ")) << result.out;
    EXPECT_EQ("", result.err) << name;
  }
}

TEST(SystemdUnitTest, SystemdAnalyzeVerifyAcceptsTheUnits) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) {
    GTEST_SKIP() << "systemd-analyze is not installed; unit not verified";
  }
  // A root holding the unit, the targets it refers to and a program at the
  // path of ExecStart, so that nothing of the machine's own state counts.
  ScopedTempDir root;
  ASSERT_TRUE(root.valid());
  ChildOptions options;
  const char* script =
      "units=$0/usr/lib/systemd/system; mkdir -p \"$0/usr/bin\" \"$units\"; "
      "cp /usr/lib/systemd/system/*.target \"$units\"; "
      "cd \"$(dirname \"$1\")\"; cp vorn.service vorn-metrics.* \"$units\"; "
      "cp \"$2\" \"$0/usr/bin/vorn_cli\"; cd \"$units\"; systemd-analyze "
      "verify --root=\"$0\" --man=no vorn.service vorn-metrics.*";
  options.argv = {
      "sh", "-ec", script, root.path(), VORN_SERVICE_UNIT, getenv("VORN_CLI")};
  ChildResult result = RunChild(options);
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ("", result.err);
}

}  // namespace
}  // namespace test
}  // namespace vorn
