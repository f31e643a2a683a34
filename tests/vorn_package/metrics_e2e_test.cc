// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// End-to-end tests of "vorn_cli metrics": the real vorn_cli against the
// receiver stand-in, which process.json names as the package's process
// manager and the pid file records, so that the package counts as running.
// What vorn_cli writes is checked by Prometheus' own tools: promtool, and a
// node_exporter serving it through its textfile collector. A tool that is
// missing skips its test on a developer's machine and fails it under CI.

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/vorn_package/package_fixture.h"

namespace vorn {
namespace test {
namespace {

// True when `tool` is on the PATH. Under CI a missing tool fails the test.
bool ToolPresent(const std::string& tool) {
  ChildOptions options;
  options.argv = {"sh", "-c", "command -v \"$0\"", tool};
  if (RunChild(options).exit_code == 0) return true;
  if (getenv("CI")) ADD_FAILURE() << tool << " is missing (scripts/setup-deps)";
  return false;
}

void ExpectPromtoolAccepts(const std::string& text) {
  ChildOptions options;
  options.argv = {"promtool", "check", "metrics"};
  options.stdin_data = text;
  ChildResult result = RunChild(options);
  EXPECT_EQ(0, result.exit_code) << result.out << result.err << text;
}

bool Has(const std::string& text, const std::string& line) {
  return text.find(line) != std::string::npos;
}

class MetricsTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    ASSERT_TRUE(getenv("VORN_SHELL_SIM"))
        << "VORN_SHELL_SIM names the stand-in";
    sim_ = InstallStandIn(getenv("VORN_SHELL_SIM"), "sim");
    WriteRawProcessJson("[{\"name\": \"process_manager\", \"command\": [" +
                        JsonQuote(sim_) + "]}]");
  }

  // Starts the receiver stand-in with `options` as the running package.
  void StartPackage(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {sim_};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_TRUE(StartProgram(argv, &receiver_));
    ASSERT_TRUE(WaitForFile(Path("vorn-cli-socket.path"), 5000));
    ASSERT_TRUE(WriteFile(pid_file(), std::to_string(receiver_.pid())));
  }

  // Stops it and drops its record: the package is not running.
  void StopPackage() {
    ChildResult result;
    ASSERT_TRUE(receiver_.Signal(SIGTERM) && receiver_.Wait(5000, &result));
    unlink(pid_file().c_str());
  }

  std::string sim_;
  ChildProcess receiver_;
};

TEST_F(MetricsTest, SlowEveryExpositionPassesPromtool) {
  if (!ToolPresent("promtool")) GTEST_SKIP() << "promtool is missing";
  // The stand-in's faults with which the receiver is up, and those without.
  const std::vector<std::string> up = {
      "none",        "answer-twice", "invalid-flood",   "control-bytes",
      "huge-answer", "deep-nesting", "hostile-strings", "odd-numbers"};
  const std::vector<std::string> down = {
      "never-answer",    "string-request-id", "no-type",
      "oversized-frame", "malformed-body",    "close-mid-request",
      "answer-late",     "not-a-number",      "not-listening"};
  // Lines that show how the answers of some of them were taken.
  // (U+FFFD for control characters; a long name cut before byte 256 at a
  // character's start.)
  const std::string r = "\xEF\xBF\xBD", field = "vorn_receiver_status{field=";
  std::string e117;
  while (e117.size() < 234) e117 += "\xC3\xA9";
  const std::map<std::string, std::vector<std::string>> lines = {
      {"none", {field + "\"status.volume.level\"} 0.4\n", "_dropped 0\n"}},
      {"huge-answer", {"vorn_receiver_status_fields_dropped 3749\n"}},
      {"deep-nesting", {"vorn_receiver_status_fields_dropped 1\n"}},
      {"odd-numbers",
       {field + "\"largest\"} 1.7976931348623157e+308\n", "\"} -0\n"}},
      {"hostile-strings",
       {field + R"("odd.quote\"d"} 1)", field + R"("odd.back\\slash"} 1)",
        field + R"("odd.line\nfeed"} 1)",
        field + "\"odd.esc" + r + "[31mred\"}",
        field + "\"odd.ctl" + r + "\"} 1", field + "\"odd.dot.ted\"} 2\n",
        "_dropped 2\n",
        R"(vorn_receiver_info{name="Living \"room\"\n\\)" + r + r + "[2J!" +
            e117 + "\"} 1\n"}},
  };
  const std::string file = Path("vorn.prom");
  for (const auto& [faults, up_line] : {std::pair{up, "vorn_receiver_up 1\n"},
                                        {down, "vorn_receiver_up 0\n"}}) {
    for (const std::string& fault : faults) {
      SCOPED_TRACE(fault);
      StartPackage({"--fault=" + fault});
      ChildResult result =
          RunCli({"--status-timeout=400", "metrics", "--metrics-file=" + file});
      EXPECT_EQ(0, result.exit_code) << result.err;
      EXPECT_LT(result.elapsed_ms, 2400);  // the time-out, and room to start
      std::string text = ReadFile(file);
      std::vector<std::string> expected = {"vorn_package_state 0\n", up_line};
      if (lines.count(fault)) {
        expected.insert(expected.end(), lines.at(fault).begin(),
                        lines.at(fault).end());
      }
      for (const std::string& line : expected) {
        EXPECT_TRUE(Has(text, line)) << line << " in:\n" << text;
      }
      EXPECT_FALSE(Has(text, "requestId"));
      ExpectPromtoolAccepts(text);
      StopPackage();
    }
  }
  ChildResult stopped = RunCli({"metrics"});
  EXPECT_EQ(0, stopped.exit_code);
  EXPECT_TRUE(Has(stopped.out, "vorn_package_state 3\n")) << stopped.out;
  ExpectPromtoolAccepts(stopped.out);
}

TEST_F(MetricsTest, FileIsReplacedWholeOrLeftAsItWas) {
  const std::string file = Path("vorn.prom");
  ASSERT_TRUE(WriteFile(file, "old", 0600));
  EXPECT_EQ(0, RunCli({"metrics", "--metrics-file=" + file}).exit_code);
  EXPECT_TRUE(Has(ReadFile(file), "vorn_receiver_up 0\n"));
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);  // node_exporter's user reads it
  ChildResult failed = RunCli({"metrics", "--metrics-file=" + dir()});
  EXPECT_EQ(1, failed.exit_code);
  EXPECT_TRUE(Has(failed.err, "Cannot write the metrics file: path=" + dir()));
  for (const std::string& name : ListDirectory(dir())) {
    EXPECT_NE(0u, name.find(".vorn-")) << "a temporary file was left";
  }
}

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
  socklen_t size = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// GET /metrics from 127.0.0.1:`port` (bash's /dev/tcp), once it listens.
std::string Scrape(int port) {
  ChildOptions options;
  options.argv = {"bash", "-c",
                  "for i in {1..200}; do exec 3<>/dev/tcp/127.0.0.1/$0 && "
                  "break; sleep 0.05; done 2>/dev/null; printf 'GET /metrics "
                  "HTTP/1.0\\r\\n\\r\\n' >&3; cat <&3",
                  std::to_string(port)};
  return RunChild(options).out;
}

TEST_F(MetricsTest, NodeExporterServesTheSeries) {
  if (!ToolPresent("prometheus-node-exporter")) {
    GTEST_SKIP() << "prometheus-node-exporter is missing";
  }
  const std::string folder = Path("textfile");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  const int port = FreePort();
  ChildProcess exporter;
  ASSERT_TRUE(
      StartProgram({"prometheus-node-exporter",
                    "--web.listen-address=127.0.0.1:" + std::to_string(port),
                    "--collector.disable-defaults", "--collector.textfile",
                    "--collector.textfile.directory=" + folder},
                   &exporter));
  const std::string metrics_file = "--metrics-file=" + folder + "/vorn.prom";

  StartPackage({"--device-name=Kitchen"});
  ASSERT_EQ(0, RunCli({"metrics", metrics_file}).exit_code);
  std::string page = Scrape(port);
  for (const char* line :
       {"node_textfile_scrape_error 0\n", "vorn_package_state 0\n",
        "vorn_receiver_up 1\n", "vorn_receiver_info{name=\"Kitchen\"} 1\n",
        "vorn_receiver_status{field=\"status.volume.level\"} 0.4\n",
        "vorn_receiver_status{field=\"status.isStandBy\"} 0\n",
        "vorn_receiver_status_fields_dropped 0\n"}) {
    EXPECT_TRUE(Has(page, line)) << line << "in:\n"
                                 << page << exporter.ReadError();
  }

  StopPackage();
  ASSERT_EQ(0, RunCli({"metrics", metrics_file}).exit_code);
  page = Scrape(port);
  EXPECT_TRUE(Has(page, "vorn_package_state 3\n")) << page;
  EXPECT_TRUE(Has(page, "vorn_receiver_up 0\n"));
  EXPECT_FALSE(Has(page, "vorn_receiver_status{"));
}

}  // namespace
}  // namespace test
}  // namespace vorn
