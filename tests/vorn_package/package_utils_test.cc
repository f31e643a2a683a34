// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/package_utils.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/command_line.h"
#include "base/files/path_service.h"
#include "base/logging/logging.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace {

using logging::LOG_ERROR;
using logging::LOG_WARNING;
using test::ScopedLogCapture;
using test::ScopedTempDir;

using test::ScopedEnv;

// Each case starts with a context of known directories: the executable's
// is /opt/vorn, the temporary one /tmp/t and the home one /home/op, and
// vorn_cli's own command line holds nothing but the program.
class PackageUtilsTest : public testing::Test {
 protected:
  // The three directories are fixed strings that are never created. Cases that need real files use
  // work_ instead.
  PackageUtilsTest() {
    SetArgs({"vorn_cli"});
    context_.exe_dir = base::FilePath("/opt/vorn");
    context_.temp_dir = base::FilePath("/tmp/t");
    context_.home_dir = base::FilePath("/home/op");
  }

  // vorn_cli's own command line.
  void SetArgs(const base::StringVector& argv) {
    // Each call replaces the previous command line; later cases rely on this to drop earlier
    // switches.
    context_.command_line.ParseArgumentVector(argv);
  }

  // Parses `json` into a list that held one sentinel record, and checks
  // that a refusal leaves it there.
  bool Parse(const std::string& json) {
    // Resets to exactly one record on every call. A successful parse replaces the list, so "[]"
    // leaves it empty.
    configs_.assign(1, ProcessConfig());
    configs_[0].name = "sentinel";
    bool ok = ParseProcessConfigs(context_, json, &configs_);
    if (!ok) {
      EXPECT_EQ(1u, configs_.size());
      if (!configs_.empty()) {
        EXPECT_EQ("sentinel", configs_[0].name);
      }
    }
    return ok;
  }

  // Refuses `json` with exactly one ERROR, `message`, and nothing else.
  void ExpectRefused(const std::string& json, const std::string& message) {
    ScopedLogCapture capture;
    EXPECT_FALSE(Parse(json)) << json;
    // Exactly one message is allowed, so an extra warning next to the expected error also fails
    // the case.
    ASSERT_EQ(1u, capture.messages().size()) << capture.Texts();
    EXPECT_TRUE(capture.Has(LOG_ERROR, message)) << capture.Texts();
  }

  ScopedTempDir work_;
  PackageContext context_;
  std::vector<ProcessConfig> configs_;
};

// ---- ExpandPathVariables ---------------------------------------------------

TEST_F(PackageUtilsTest, ExpandsTheThreeDirectories) {
  EXPECT_EQ("/opt/vorn/process_manager",
            ExpandPathVariables(context_, "${DIR_EXE}/process_manager"));
  EXPECT_EQ("/home/op/.vorn",
            ExpandPathVariables(context_, "${DIR_HOME}/.vorn"));
  EXPECT_EQ("/tmp/t/a:/tmp/t/b",
            ExpandPathVariables(context_, "${DIR_TEMP}/a:${DIR_TEMP}/b"));
  EXPECT_EQ("--log=/tmp/t/x",
            ExpandPathVariables(context_, "--log=${DIR_TEMP}/x"));
  // Unknown variable names and the unbraced "$DIR_EXE" form are left untouched.
  EXPECT_EQ("${DIR_OTHER}/x", ExpandPathVariables(context_, "${DIR_OTHER}/x"));
  EXPECT_EQ("$DIR_EXE/x", ExpandPathVariables(context_, "$DIR_EXE/x"));
}

TEST_F(PackageUtilsTest, DoubleSlashesCollapseOnlyInExpandedTexts) {
  // With no variable there is no expansion step, so nothing collapses.
  EXPECT_EQ("a//b", ExpandPathVariables(context_, "a//b"));
  EXPECT_EQ("/tmp/t/a/b", ExpandPathVariables(context_, "${DIR_TEMP}/a//b"));
  // Each variable's step collapses once: "///" after the last variable keeps
  // one "//", after the first it is collapsed by the two later steps too.
  EXPECT_EQ("/tmp/t//x", ExpandPathVariables(context_, "${DIR_TEMP}///x"));
  EXPECT_EQ("/opt/vorn/x", ExpandPathVariables(context_, "${DIR_EXE}///x"));
}

TEST_F(PackageUtilsTest, AnExecutableInTheRootDirectoryGivesOneSlash) {
  // "/" joined with "/process_manager" would give "//process_manager"; the collapse step leaves
  // one slash.
  context_.exe_dir = base::FilePath("/");
  EXPECT_EQ("/process_manager",
            ExpandPathVariables(context_, "${DIR_EXE}/process_manager"));
}

TEST_F(PackageUtilsTest, AFailedLookupIsLoggedForEveryElement) {
  // An empty directory counts as a failed lookup, and the variable expands to nothing, so
  // "${DIR_TEMP}/x" becomes "/x".
  context_.temp_dir = base::FilePath();
  ScopedLogCapture capture;
  EXPECT_EQ("/x", ExpandPathVariables(context_, "${DIR_TEMP}/x"));
  // Even a text without variables logs the error. The lookup happens on every call, which is why
  // two calls give a count of 2.
  EXPECT_EQ("plain", ExpandPathVariables(context_, "plain"));
  EXPECT_EQ(2, capture.Count(LOG_ERROR, "Cannot get dir for ${DIR_TEMP}"));
  EXPECT_EQ(2u, capture.messages().size()) << capture.Texts();
}

// ---- ParseProcessConfigs ---------------------------------------------------

TEST_F(PackageUtilsTest, ParsesAFullEntry) {
  ScopedLogCapture capture;
  // Several things in this list are accepted without a message: a comment line, the unknown
  // "ignored" key, a non-string description and a null value_expression. Empty strings in
  // "command" and "dirs" are dropped.
  ASSERT_TRUE(Parse(R"([
    {"name": "process_manager",
     "command": ["${DIR_EXE}/process_manager", "", "--verbose=2", "-q",
                 "arg", "--late"],
     "service_type": "critical",
     "dirs": ["${DIR_TEMP}/pm", "", "/var/lib/pm"],
     "sockets": ["${DIR_HOME}/pm.sock"],
     "external_flags": [
       {"name": "volume", "description": "Start volume.",
        "value_expression": "<0-100>"},
       {"name": "mute", "description": 5, "value_expression": null}],
     "ignored": true},
    // comments are accepted
    {"name": "oneshot", "command": ["relative"], "service_type": "oneshot"}
  ])"));
  EXPECT_EQ("", capture.Texts());
  ASSERT_EQ(2u, configs_.size());
  const ProcessConfig& pm = configs_[0];
  EXPECT_EQ("process_manager", pm.name);
  // Switches after a plain argument still count as switches (the argument
  // vector's own rule) and are kept before the plain arguments.
  EXPECT_EQ((base::StringVector{"/opt/vorn/process_manager", "--verbose=2",
                                "-q", "--late", "arg"}),
            pm.command_line.elements());
  // "--verbose=2" gives the value "2", while "-q" and "--late" are bare switches.
  EXPECT_EQ("2", pm.command_line.SwitchValue("verbose"));
  EXPECT_TRUE(pm.command_line.HasSwitchNamed("q"));
  EXPECT_TRUE(pm.command_line.HasSwitchNamed("late"));
  EXPECT_EQ(base::StringVector{"arg"}, pm.command_line.PositionalArguments());
  EXPECT_EQ(ServiceType::kCritical, pm.service_type);
  // "${DIR_TEMP}/pm" is expanded, the empty "" is dropped and the absolute path is kept.
  EXPECT_EQ((std::vector<base::FilePath>{base::FilePath("/tmp/t/pm"),
                                         base::FilePath("/var/lib/pm")}),
            pm.dirs);
  EXPECT_EQ(std::vector<base::FilePath>{base::FilePath("/home/op/pm.sock")},
            pm.sockets);
  ASSERT_EQ(2u, pm.external_flags.size());
  EXPECT_EQ("volume", pm.external_flags[0].name);
  EXPECT_EQ("Start volume.", pm.external_flags[0].description);
  EXPECT_EQ("<0-100>", pm.external_flags[0].value_expression);
  EXPECT_EQ("mute", pm.external_flags[1].name);
  // Description 5 is not a string, so it becomes empty without an error, and a null
  // value_expression does the same.
  EXPECT_EQ("", pm.external_flags[1].description);
  EXPECT_EQ("", pm.external_flags[1].value_expression);

  EXPECT_EQ(ServiceType::kOneshot, configs_[1].service_type);
  // A relative program is kept as written, with no directory put in front.
  EXPECT_EQ("relative", configs_[1].command_line.ProgramPath().value());
  EXPECT_TRUE(configs_[1].dirs.empty());
  EXPECT_TRUE(configs_[1].external_flags.empty());
}

TEST_F(PackageUtilsTest, AnEmptyListIsValid) {
  EXPECT_TRUE(Parse("[]"));
  EXPECT_TRUE(configs_.empty());
}

TEST_F(PackageUtilsTest, InvalidJsonIsRefusedWithTheWholeText) {
  // The message ends with the whole input, so for "" it ends with ": ".
  ExpectRefused("", "Invalid json string for process config: ");
  // A trailing comma is refused even though comments are accepted.
  const std::string trailing = R"([{"name": "a", "command": ["x"],}])";
  ExpectRefused(trailing,
                "Invalid json string for process config: " + trailing);
  ExpectRefused("[1,]", "Invalid json string for process config: [1,]");
}

TEST_F(PackageUtilsTest, TheTopLevelMustBeAList) {
  const std::string dict = R"({"name": "a", "command": ["x"]})";
  ExpectRefused(dict, "Invalid non-list json for process config: " + dict);
  ExpectRefused("\"x\"", "Invalid non-list json for process config: \"x\"");
}

TEST_F(PackageUtilsTest, EveryEntryMustBeADictionary) {
  // Indexes count from 0, so the non-dictionary 7 is index=1, and str= repeats the whole file.
  const std::string json = R"([{"name": "a", "command": ["x"]}, 7])";
  ExpectRefused(json,
                "Invalid non-dictionary json for process config: index=1, "
                "str=" +
                    json);
}

TEST_F(PackageUtilsTest, AnEntryNeedsANonEmptyStringName) {
  // A missing name, an empty string and a number all give the same message.
  for (const std::string name : {"", R"("name": "",)", R"("name": 3,)"}) {
    const std::string json = "[{" + name + R"("command": ["x"]}])";
    ExpectRefused(json,
                  "Mandatory field missing: field=name, index=0, str=" + json);
  }
}

TEST_F(PackageUtilsTest, AnEntryNeedsACommandOfStrings) {
  // Entries without a valid command are refused, and the file with them.
  for (const std::string command :
       {"", R"(, "command": "x")", R"(, "command": {})"}) {
    // The first entry is valid, but one bad entry refuses the whole file.
    const std::string json =
        R"([{"name": "ok", "command": ["x"]}, {"name": "a")" + command + "}]";
    ExpectRefused(json,
                  "Mandatory field missing or not a string array: "
                  "field=command, index=1, str=" +
                      json);
  }
  // A non-string element logs its own error first and then the mandatory-field error: two
  // messages, in that order.
  const std::string mixed = R"([{"name": "a", "command": ["x", 1]}])";
  ScopedLogCapture capture;
  EXPECT_FALSE(Parse(mixed));
  ASSERT_EQ(2u, capture.messages().size()) << capture.Texts();
  EXPECT_EQ("Not string in array of command", capture.messages()[0].text);
  EXPECT_EQ(LOG_ERROR, capture.messages()[0].severity);
  EXPECT_TRUE(capture.Has(LOG_ERROR,
                          "Mandatory field missing or not a string array: "
                          "field=command, index=0, str=" +
                              mixed));
}

TEST_F(PackageUtilsTest, ACommandOfEmptyStringsIsRefused) {
  // Once empty strings are dropped nothing is left, so ["", ""] is refused the same way as [].
  const std::string json = R"([{"name": "a", "command": ["", ""]}])";
  ExpectRefused(json, "Empty command: index=0, str=" + json);
  const std::string none = R"([{"name": "a", "command": []}])";
  ExpectRefused(none, "Empty command: index=0, str=" + none);
}

TEST_F(PackageUtilsTest, UnknownServiceTypesWarnAndStayDefault) {
  ScopedLogCapture capture;
  // The wrong-case "Critical" is warned about, but the number 2 falls back to the default
  // silently, so there is only one message.
  ASSERT_TRUE(Parse(R"([
    {"name": "a", "command": ["x"], "service_type": "Critical"},
    {"name": "b", "command": ["x"], "service_type": 2}])"));
  EXPECT_EQ(ServiceType::kDefault, configs_[0].service_type);
  EXPECT_EQ(ServiceType::kDefault, configs_[1].service_type);
  ASSERT_EQ(1u, capture.messages().size()) << capture.Texts();
  EXPECT_TRUE(capture.Has(
      LOG_WARNING, "Unknown service type in config: service=a, type=Critical"));
}

TEST_F(PackageUtilsTest, BadDirsAndSocketsAreDroppedButTheEntryStays) {
  ScopedLogCapture capture;
  // One bad element empties the whole list, so "/ok" is lost too. A "dirs" value that is not a
  // list is dropped without a message; the entry itself is kept either way.
  ASSERT_TRUE(Parse(R"([{"name": "a", "command": ["x"],
      "dirs": ["/ok", 5], "sockets": [null], "service_type": "oneshot"},
      {"name": "b", "command": ["x"], "dirs": "/not-a-list"}])"));
  ASSERT_EQ(2u, configs_.size());
  EXPECT_TRUE(configs_[0].dirs.empty());
  EXPECT_TRUE(configs_[0].sockets.empty());
  EXPECT_EQ(ServiceType::kOneshot, configs_[0].service_type);
  EXPECT_TRUE(configs_[1].dirs.empty());
  ASSERT_EQ(2u, capture.messages().size()) << capture.Texts();
  EXPECT_TRUE(capture.Has(LOG_ERROR, "Not string in array of dirs"));
  EXPECT_TRUE(capture.Has(LOG_ERROR, "Not string in array of sockets"));
}

TEST_F(PackageUtilsTest, ABadExternalFlagIsSkippedAndTheOthersKept) {
  ScopedLogCapture capture;
  // "not-a-dictionary" gives the dictionary error. The entries with no name, an empty name and a
  // numeric name give the three missing-key errors. A non-list "external_flags" is dropped
  // silently, and valid flags keep their order.
  ASSERT_TRUE(Parse(R"([
    {"name": "process_manager", "command": ["x"]},
    {"name": "vorn_shell", "command": ["y"], "external_flags": [
      {"name": "volume", "value_expression": "<n>"},
      "not-a-dictionary",
      {"description": "has no name"},
      {"name": ""},
      {"name": 4},
      {"name": "mute"}]},
    {"name": "other", "command": ["z"], "external_flags": {"name": "x"}}])"));
  ASSERT_EQ(3u, configs_.size());
  ASSERT_EQ(2u, configs_[1].external_flags.size());
  EXPECT_EQ("volume", configs_[1].external_flags[0].name);
  EXPECT_EQ("mute", configs_[1].external_flags[1].name);
  EXPECT_TRUE(configs_[2].external_flags.empty());
  EXPECT_EQ(1, capture.Count(LOG_ERROR,
                             "External flag entry in array 'external_flags' "
                             "must be a dictionary"));
  EXPECT_EQ(3, capture.Count(LOG_ERROR,
                             "Invalid flag entry in array 'external_flags' "
                             "missing required key: name"));
  EXPECT_EQ(4u, capture.messages().size()) << capture.Texts();
}

TEST_F(PackageUtilsTest, DuplicateNamesAreKept) {
  // Both records stay, in file order, with no merging.
  ASSERT_TRUE(Parse(R"([{"name": "a", "command": ["x"]},
                        {"name": "a", "command": ["y"]}])"));
  ASSERT_EQ(2u, configs_.size());
  EXPECT_EQ("y", configs_[1].command_line.ProgramPath().value());
}

// ---- LoadProcessConfigs, CheckProgramsExist, GetProcessConfigPath ---------

TEST_F(PackageUtilsTest, UnreadableFilesFailWithoutAMessage) {
  const ScopedTempDir& dir = work_;
  ASSERT_TRUE(dir.valid());
  ScopedLogCapture capture;
  // One default record shows that a failed load leaves the list alone.
  std::vector<ProcessConfig> configs(1);
  // A directory where process.json should be.
  EXPECT_FALSE(
      LoadProcessConfigs(context_, base::FilePath(dir.path()), &configs));
  EXPECT_FALSE(LoadProcessConfigs(context_, base::FilePath(dir.Path("missing")),
                                  &configs));
  EXPECT_EQ(1u, configs.size());
  EXPECT_EQ("", capture.Texts());

  ASSERT_TRUE(test::WriteFile(dir.Path("process.json"),
                              R"([{"name": "a", "command": ["x"]}])"));
  // A successful load replaces the single record.
  EXPECT_TRUE(LoadProcessConfigs(
      context_, base::FilePath(dir.Path("process.json")), &configs));
  ASSERT_EQ(1u, configs.size());
  EXPECT_EQ("a", configs[0].name);
}

TEST_F(PackageUtilsTest, ProcessJsonLiesBesideTheExecutable) {
  // The name is joined to exe_dir, and a root exe_dir still gives a single slash.
  EXPECT_EQ("/opt/vorn/process.json", GetProcessConfigPath(context_).value());
  context_.exe_dir = base::FilePath("/");
  EXPECT_EQ("/process.json", GetProcessConfigPath(context_).value());
}

TEST_F(PackageUtilsTest, ProgramsMustExistAsGiven) {
  const ScopedTempDir& dir = work_;
  ASSERT_TRUE(dir.valid());
  // Mode 0600 is not executable, and the second entry names a directory. Both pass, so only
  // existence is checked.
  ASSERT_TRUE(test::WriteFile(dir.Path("pm"), "", 0600));
  ASSERT_TRUE(Parse("[{\"name\": \"a\", \"command\": [\"" + dir.Path("pm") +
                    "\"]}, {\"name\": \"b\", \"command\": [\"" + dir.path() +
                    "\"]}]"));
  EXPECT_TRUE(CheckProgramsExist(configs_));
  // An empty list has nothing missing.
  EXPECT_TRUE(CheckProgramsExist({}));

  // A bare name is not looked up along PATH.
  std::vector<ProcessConfig> bare(1);
  bare[0].command_line.ParseArgumentVector({"sh"});
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  // The working directory becomes the folder so that a relative program name resolves there; it is
  // restored below.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  // "sh" usually exists on PATH, but it is not in the folder, so the check fails.
  EXPECT_FALSE(CheckProgramsExist(bare));
  bare[0].command_line.ParseArgumentVector({"pm"});
  // A relative name is resolved against the working directory, where "pm" exists.
  EXPECT_TRUE(CheckProgramsExist(bare));
  ASSERT_EQ(0, chdir(cwd));

  configs_.push_back(ProcessConfig());
  configs_.back().name = "c";
  configs_.back().command_line.ParseArgumentVector({dir.Path("missing")});
  EXPECT_FALSE(CheckProgramsExist(configs_));

  // One more line names the entry, the file behind the link, the program and
  // the reason; none when all programs exist.
  ASSERT_EQ(0, symlink(dir.Path("pm").c_str(), dir.Path("link.json").c_str()));
  ScopedLogCapture capture;
  LogMissingProgram(configs_, base::FilePath(dir.Path("link.json")));
  EXPECT_TRUE(capture.Has(
      LOG_ERROR, "Program of entry 'c' (index=2) in " + dir.Path("pm") +
                     " cannot be found: " + dir.Path("missing") +
                     ": No such file or directory (2)"))
      << capture.Texts();
  configs_.pop_back();
  LogMissingProgram(configs_, base::FilePath(dir.Path("link.json")));
  // After the missing entry is removed, no new line is logged, so the count stays at 1.
  EXPECT_EQ(1u, capture.messages().size());
}

// ---- Well-known paths -------------------------------------------------------

TEST_F(PackageUtilsTest, TheContextHoldsTheLineAndThePathServiceDirectories) {
  ScopedEnv tmpdir("TMPDIR", "/tmp/t");
  ScopedEnv home("HOME", "/home/op");
  // The path service caches its answers, so the cache is cleared to make the new TMPDIR and HOME
  // take effect.
  base::PathService::ClearCacheForTesting();
  PackageContext context = MakePackageContext(context_.command_line);
  EXPECT_EQ(context_.command_line.elements(), context.command_line.elements());
  char exe[4096] = {};
  // readlink() does not write a terminator. Leaving one byte free in the zero-filled buffer keeps
  // exe terminated.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  EXPECT_EQ(base::FilePath(exe).DirName().value(), context.exe_dir.value());
  EXPECT_EQ("/tmp/t", context.temp_dir.value());
  EXPECT_EQ("/home/op", context.home_dir.value());
  // Directories the path service cannot find stay empty.
  ScopedEnv no_tmpdir("TMPDIR", "");
  ScopedEnv no_home("HOME", nullptr);
  base::PathService::ClearCacheForTesting();
  context = MakePackageContext(context_.command_line);
  EXPECT_TRUE(context.temp_dir.empty());
  EXPECT_TRUE(context.home_dir.empty());
}

TEST_F(PackageUtilsTest, DefaultFilesLieInTheTemporaryDirectory) {
  // Both default names are joined to temp_dir.
  EXPECT_EQ("/tmp/t/process_manager.pid", GetPidFilePath(context_).value());
  EXPECT_EQ("/tmp/t/vorn-cli-socket.path",
            GetSocketPathFilePath(context_).value());
}

TEST_F(PackageUtilsTest, SwitchesOverrideTheDefaultPaths) {
  SetArgs({"vorn_cli", "--process-manager-pid-path=rel/pm.pid",
           "--vorn-cli-socket-file-path=/run/s.path"});
  // A relative value is kept as given, not resolved against temp_dir.
  EXPECT_EQ("rel/pm.pid", GetPidFilePath(context_).value());
  EXPECT_EQ("/run/s.path", GetSocketPathFilePath(context_).value());
  // An empty value falls back to the default.
  SetArgs({"vorn_cli",
           "--process-manager-pid-path=", "--vorn-cli-socket-file-path"});
  EXPECT_EQ("/tmp/t/process_manager.pid", GetPidFilePath(context_).value());
  EXPECT_EQ("/tmp/t/vorn-cli-socket.path",
            GetSocketPathFilePath(context_).value());
}

TEST_F(PackageUtilsTest, AnUnusableDirectoryLeavesTheBareFileName) {
  context_.temp_dir = base::FilePath();
  ScopedLogCapture capture;
  // The bare file name comes back, and the error carries the number passed in.
  EXPECT_EQ("process_manager.pid", GetPidFilePath(context_).value());
  EXPECT_TRUE(capture.Has(LOG_ERROR, "Cannot get default dir: 5"));
  // Called directly, the given number (9999) appears in the error as it is, and the file name
  // comes back bare.
  EXPECT_EQ("x.json",
            GetPathFromSwitchOrDefault(context_, "", 9999, "x.json").value());
  EXPECT_TRUE(capture.Has(LOG_ERROR, "Cannot get default dir: 9999"));
}

TEST_F(PackageUtilsTest, LoggingWrapperPath) {
  // Unlike the pid and socket paths, an empty value here means no wrapper rather than the default.
  EXPECT_EQ("/bin/logshim", GetLoggingWrapperPath(context_).value());
  SetArgs({"vorn_cli", "--log-wrapper-path=/opt/shim"});
  EXPECT_EQ("/opt/shim", GetLoggingWrapperPath(context_).value());
  // Given empty: no wrapper.
  SetArgs({"vorn_cli", "--log-wrapper-path="});
  EXPECT_EQ("", GetLoggingWrapperPath(context_).value());
  SetArgs({"vorn_cli", "--log-wrapper-path"});
  EXPECT_EQ("", GetLoggingWrapperPath(context_).value());
}

class SocketPathTest : public PackageUtilsTest {
 protected:
  void SetUp() override {
    PackageUtilsTest::SetUp();
    ASSERT_TRUE(work_.valid());
    // The switch points the socket path file at work_, so every case reads a file it controls.
    SetArgs({"vorn_cli", "--vorn-cli-socket-file-path=" + path()});
  }
  std::string path() const { return work_.Path("vorn-cli-socket.path"); }
};

TEST_F(SocketPathTest, TheWholeContentIsThePath) {
  ASSERT_TRUE(test::WriteFile(path(), "/tmp/t/vorn.sock\n"));
  // The content is not trimmed: the line feed and the spaces stay part of the path.
  EXPECT_EQ("/tmp/t/vorn.sock\n", ReadSocketPath(context_).value());
  ASSERT_TRUE(test::WriteFile(path(), " /a b "));
  EXPECT_EQ(" /a b ", ReadSocketPath(context_).value());
}

TEST_F(SocketPathTest, FindsTheDefaultFileInTmpdir) {
  // Without the switch, the default name is looked up in temp_dir. path() uses that same name
  // inside work_, so pointing temp_dir at work_ finds it.
  context_.temp_dir = base::FilePath(work_.path());
  SetArgs({"vorn_cli"});
  ASSERT_TRUE(test::WriteFile(path(), "/s"));
  EXPECT_EQ("/s", ReadSocketPath(context_).value());
}

TEST_F(SocketPathTest, FailuresGiveAnEmptyPathSilently) {
  ScopedLogCapture capture;
  // None of the failures below log anything, as the last check confirms.
  EXPECT_EQ("", ReadSocketPath(context_).value());  // no file
  ASSERT_EQ(0, mkdir(path().c_str(), 0700));
  EXPECT_EQ("", ReadSocketPath(context_).value());  // a directory
  ASSERT_EQ(0, rmdir(path().c_str()));
  // A FIFO must not hold the status command up.
  ASSERT_EQ(0, mkfifo(path().c_str(), 0600));
  int64_t start = test::MonotonicMilliseconds();
  std::string refusal;
  EXPECT_EQ("", ReadSocketPath(context_, &refusal).value());
  EXPECT_EQ("it is not a regular file", refusal);
  // The 2000 ms bound catches a read that would block waiting for a writer on the FIFO.
  EXPECT_LT(test::MonotonicMilliseconds() - start, 2000);
  ASSERT_EQ(0, unlink(path().c_str()));
  // Nor may a link to an endless device.
  ASSERT_EQ(0, symlink("/dev/zero", path().c_str()));
  // /dev/zero never ends. Following the link, the device is refused, just as the FIFO was, and no
  // read hangs on it.
  EXPECT_EQ("", ReadSocketPath(context_).value());
  EXPECT_EQ("", capture.Texts());
}

TEST_F(SocketPathTest, FilesUpTo4KiBAreReadWhole) {
  // longest is exactly kMaxSocketPathFileSize bytes ('/' plus size - 1 's'); one more byte is
  // refused.
  std::string longest = "/" + std::string(kMaxSocketPathFileSize - 1, 's');
  ASSERT_TRUE(test::WriteFile(path(), longest));
  EXPECT_EQ(longest, ReadSocketPath(context_).value());
  ASSERT_TRUE(test::WriteFile(path(), longest + "s"));
  std::string refusal;
  EXPECT_EQ("", ReadSocketPath(context_, &refusal).value());
  EXPECT_EQ("it holds more than 4096 bytes", refusal);
}

TEST_F(SocketPathTest, FilesOthersMayWriteAreRefusedToRoot) {
  // As root, the file is given another owner. Mode 0644 is accepted, while 0664 (group may write)
  // and 0646 (others may write) are refused. Without root, all three are read and refusal stays
  // empty.
  const bool root = geteuid() == 0;
  std::string refusal;
  ASSERT_TRUE(test::WriteFile(path(), "/s"));
  ASSERT_EQ(0, root ? chown(path().c_str(), 4321, 4321) : 0);  // any owner
  for (mode_t mode : {0644, 0664, 0646}) {
    ASSERT_EQ(0, chmod(path().c_str(), mode));
    bool refused = root && mode != 0644;
    EXPECT_EQ(refused ? "" : "/s", ReadSocketPath(context_, &refusal).value())
        << mode;
    EXPECT_EQ(refused ? "group or others may write it" : "", refusal) << mode;
  }
}

// ---- Flag propagation and the process manager's command line -------------

class CommandLineBuildTest : public PackageUtilsTest {
 protected:
  void SetUp() override {
    PackageUtilsTest::SetUp();
    // "volume" is declared twice: with a value_expression by process_manager and without one by
    // vorn_shell.
    ASSERT_TRUE(Parse(R"([
      {"name": "process_manager",
       "command": ["/opt/vorn/pm", "--pm-own", "plain"],
       "external_flags": [{"name": "volume", "value_expression": "<n>"}]},
      {"name": "vorn_shell", "command": ["/opt/vorn/shell"],
       "external_flags": [{"name": "mute"},
                          {"name": "volume"},
                          {"name": "area", "value_expression": "<code>"}]}
    ])"));
  }

  base::StringVector Build(bool async) {
    // configs_[0] supplies the manager's own command line, and the whole list supplies the flag
    // declarations.
    return BuildProcessManagerCommandLine(context_, configs_[0], configs_,
                                          async)
        .elements();
  }
};

TEST_F(CommandLineBuildTest, NothingIsAddedWithoutSwitches) {
  // With async, "--async" joins the switches, which come before the positional "plain".
  EXPECT_EQ((base::StringVector{"/opt/vorn/pm", "--pm-own", "plain"}),
            Build(false));
  EXPECT_EQ(
      (base::StringVector{"/opt/vorn/pm", "--pm-own", "--async", "plain"}),
      Build(true));
}

TEST_F(CommandLineBuildTest, AsyncIsNotAddedTwice) {
  // A manager that already has --async does not get it a second time.
  configs_[0].command_line.ParseArgumentVector({"/opt/vorn/pm", "--async"});
  EXPECT_EQ((base::StringVector{"/opt/vorn/pm", "--async"}), Build(true));
}

TEST_F(CommandLineBuildTest, GivenFlagsArePassedInNameOrderBeforeArguments) {
  // Declared flags are passed sorted by name, not in the order given. Undeclared ones (--unknown,
  // --status-timeout) and vorn_cli's positionals "start" and "vorn" are dropped silently.
  SetArgs({"vorn_cli", "start", "--volume=40", "--unknown=1", "--mute", "vorn",
           "--area=eu", "--status-timeout=5"});
  ScopedLogCapture capture;
  EXPECT_EQ((base::StringVector{"/opt/vorn/pm", "--pm-own", "--async",
                                "--area=eu", "--mute", "--volume=40", "plain"}),
            Build(true));
  EXPECT_EQ("", capture.Texts());
}

TEST_F(CommandLineBuildTest, AFlagDeclaredTwiceIsPassedOnceAsFirstDeclared) {
  // process_manager declares "volume" with a value, vorn_shell without:
  // the first declaration decides, so an empty value is warned about.
  SetArgs({"vorn_cli", "--volume"});
  ScopedLogCapture capture;
  // Despite the warning, the flag is still passed, as a bare "--volume".
  EXPECT_EQ(
      (base::StringVector{"/opt/vorn/pm", "--pm-own", "--volume", "plain"}),
      Build(false));
  ASSERT_EQ(1u, capture.messages().size()) << capture.Texts();
  EXPECT_TRUE(capture.Has(LOG_WARNING,
                          "Current process command line flag 'volume' should "
                          "not be empty when passing as external flag"));
}

TEST_F(CommandLineBuildTest, AFlagWithoutValueExpressionPassesSilently) {
  // "mute" has no value_expression, so an empty "--mute=" passes as a bare "--mute" with no
  // warning.
  SetArgs({"vorn_cli", "--mute="});
  ScopedLogCapture capture;
  base::ParsedCommandLine child(base::FilePath("/child"));
  PropagateExternalFlags(context_, configs_, &child);
  EXPECT_EQ((base::StringVector{"/child", "--mute"}), child.elements());
  EXPECT_EQ("", capture.Texts());
}

TEST_F(CommandLineBuildTest, PackageEnvAndPidPathFollowTheFlags) {
  // External flags come first, then the package env passed verbatim, then the pid path. An empty
  // pid path is passed as the resolved default, a full path.
  SetArgs({"vorn_cli", "--vorn-package-env=A=1 B=two\\ words",
           "--process-manager-pid-path=", "--mute"});
  EXPECT_EQ((base::StringVector{"/opt/vorn/pm", "--pm-own", "--mute",
                                "--vorn-package-env=A=1 B=two\\ words",
                                "--process-manager-pid-path=/tmp/t/"
                                "process_manager.pid",
                                "plain"}),
            Build(false));
  // Without --vorn-package-env no env switch is added, and an explicit pid path passes as given.
  SetArgs({"vorn_cli", "--process-manager-pid-path=/run/pm.pid"});
  EXPECT_EQ(
      (base::StringVector{"/opt/vorn/pm", "--pm-own",
                          "--process-manager-pid-path=/run/pm.pid", "plain"}),
      Build(false));
}

TEST_F(CommandLineBuildTest, DontPropagateKeepsOnlyAsync) {
  // The switch drops the external flags, the package env and the pid path, but --async is still
  // added when asked for.
  SetArgs({"vorn_cli", "--dont-propagate-command-line", "--mute",
           "--vorn-package-env=A=1", "--process-manager-pid-path=/run/p"});
  EXPECT_EQ(
      (base::StringVector{"/opt/vorn/pm", "--pm-own", "--async", "plain"}),
      Build(true));
  EXPECT_EQ((base::StringVector{"/opt/vorn/pm", "--pm-own", "plain"}),
            Build(false));
}

TEST_F(CommandLineBuildTest, ASwitchThePmAlreadyHasIsAddedAgain) {
  // The manager already has "--mute=no", and the propagated "--mute" is appended after it.
  // SwitchValue then reports the later, empty value.
  configs_[0].command_line.ParseArgumentVector(
      {"/opt/vorn/pm", "--mute=no", "plain"});
  SetArgs({"vorn_cli", "--mute"});
  base::ParsedCommandLine line =
      BuildProcessManagerCommandLine(context_, configs_[0], configs_, false);
  EXPECT_EQ(
      (base::StringVector{"/opt/vorn/pm", "--mute=no", "--mute", "plain"}),
      line.elements());
  EXPECT_EQ("", line.SwitchValue("mute"));
  // The record itself is not changed.
  EXPECT_EQ(3u, configs_[0].command_line.elements().size());
}

}  // namespace
}  // namespace vorn
