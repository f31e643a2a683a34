// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// "vorn_cli metrics" end to end, the receiver stand-in as the running package
// (process.json's manager, recorded in the pid file), judged by promtool and a
// node_exporter; a missing tool skips its test, and fails it under CI.

#include <signal.h>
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

// The tool name is passed as $0 of sh -c, so the shell never parses it as code. Under CI a missing
// tool also records a failure, but false is still returned so the caller skips.
bool ToolPresent(const std::string& tool) {
  bool present =
      RunChild({{"sh", "-c", "command -v \"$0\"", tool}, {}}).exit_code == 0;
  if (!present && getenv("CI")) ADD_FAILURE() << tool << " is missing";
  return present;
}

void ExpectPromtoolAccepts(const std::string& text) {
  // promtool reads the exposition from stdin; on rejection its output and the text are streamed
  // into the failure message.
  ChildOptions options({"promtool", "check", "metrics"}, {});
  options.stdin_data = text;
  ChildResult result = RunChild(options);
  EXPECT_EQ(0, result.exit_code) << result.out << result.err << text;
}

// Has matches a substring, so the expected pieces may be parts of lines.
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

  // Runs the stand-in with `option` as the package, recorded as running.
  void StartPackage(const std::string& option) {
    ASSERT_TRUE(StartProgram({sim_, option}, &receiver_));
    ASSERT_TRUE(WaitForFile(Path("vorn-cli-socket.path"), 5000));
    ASSERT_TRUE(WriteFile(pid_file(), std::to_string(receiver_.pid())));
  }
  void StopPackage() {
    ChildResult result;
    // The && wait happens only if the signal was delivered; removing the pid file afterwards
    // leaves no recorded package for the next start or for the final run.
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
  // Lines that show how some answers were taken: U+FFFD for control
  // characters, a long name cut before byte 256 at a character's start.
  const std::string r = "\xEF\xBF\xBD", field = "vorn_receiver_status{field=";
  // 117 copies of the two-byte sequence make 234 bytes, the long name in the expected info label.
  std::string e117;
  while (e117.size() < 234) e117 += "\xC3\xA9";
  // Expected substrings per fault; operator[] gives faults missing from the map an empty list, so
  // they are checked only for the two lines added below.
  std::map<std::string, std::vector<std::string>> lines = {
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
  // Each pair joins a fault list with the vorn_receiver_up value it must produce: 1 for faults the
  // receiver answers through, 0 for the rest.
  for (const auto& [faults, up_line] : {std::pair{up, "vorn_receiver_up 1\n"},
                                        {down, "vorn_receiver_up 0\n"}}) {
    for (const std::string& fault : faults) {
      SCOPED_TRACE(fault);
      StartPackage("--fault=" + fault);
      ChildResult result =
          RunCli({"--status-timeout=400", "metrics", "--metrics-file=" + file});
      EXPECT_EQ(0, result.exit_code) << result.err;
      // 2400 ms allows the 400 ms status time-out plus the time to start vorn_cli.
      EXPECT_LT(result.elapsed_ms, 2400);  // the time-out, and room to start
      const std::string text = ReadFile(file);
      // Every fault occurs once across both lists, so each entry gets these two lines appended
      // exactly once.
      lines[fault].insert(lines[fault].end(),
                          {"vorn_package_state 0\n", up_line});
      for (const std::string& line : lines[fault]) {
        EXPECT_TRUE(Has(text, line)) << line << " in:\n" << text;
      }
      EXPECT_FALSE(Has(text, "requestId"));
      ExpectPromtoolAccepts(text);
      StopPackage();
    }
  }
  // With the last package stopped and no pid file left, metrics without --metrics-file prints to
  // stdout and reports state 3.
  ChildResult stopped = RunCli({"metrics"});
  EXPECT_EQ(0, stopped.exit_code);
  EXPECT_TRUE(Has(stopped.out, "vorn_package_state 3\n")) << stopped.out;
  ExpectPromtoolAccepts(stopped.out);
}

TEST_F(MetricsTest, FileIsReplacedWholeOrLeftAsItWas) {
  const std::string file = Path("vorn.prom");
  // The old file is 0600; finding 0644 below shows the file was replaced rather than rewritten in
  // place.
  ASSERT_TRUE(WriteFile(file, "old", 0600));
  EXPECT_EQ(0, RunCli({"metrics", "--metrics-file=" + file}).exit_code);
  EXPECT_TRUE(Has(ReadFile(file), "vorn_receiver_up 0\n"));
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);  // node_exporter's user reads it
  // A directory as the metrics file cannot be written, so the run fails with exit code 1.
  ChildResult failed = RunCli({"metrics", "--metrics-file=" + dir()});
  EXPECT_EQ(1, failed.exit_code);
  EXPECT_TRUE(Has(failed.err, "Cannot write the metrics file: path=" + dir()));
  // find returns 0 only for a name beginning with ".vorn-", so this fails on any such temporary
  // file left in the folder.
  for (const std::string& name : ListDirectory(dir())) {
    EXPECT_NE(0u, name.find(".vorn-")) << "a temporary file was left";
  }
}

TEST_F(MetricsTest, NodeExporterServesTheSeries) {
  if (!ToolPresent("prometheus-node-exporter")) {
    GTEST_SKIP() << "prometheus-node-exporter is missing";
  }
  const std::string folder = Path("textfile");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ChildProcess exporter;
  // Port 0 lets the kernel choose the port, and the exporter reads only the textfile folder, so
  // the page holds just the files put there.
  ASSERT_TRUE(StartProgram(
      {"prometheus-node-exporter", "--web.listen-address=127.0.0.1:0",
       "--collector.disable-defaults", "--collector.textfile",
       "--collector.textfile.directory=" + folder},
      &exporter));
  // GET /metrics (bash's /dev/tcp) from the port it chose and logged.
  auto scrape = [&exporter] {
    // The script polls the exporter's stderr through /proc/<pid>/fd/2 until the listening address
    // is logged, and ${p##*:} keeps what follows the last colon, the port. HTTP/1.0 makes the
    // server close after answering, so cat ends.
    return RunChild({{"bash", "-c",
                      "until p=$(grep -so 'on\" address=127.0.0.1:[0-9]*' "
                      "/proc/$0/fd/2); do sleep 0.05; done; exec 3<>/dev/tcp/"
                      "127.0.0.1/${p##*:} && printf 'GET /metrics HTTP/1.0\\r"
                      "\\n\\r\\n' >&3 && cat <&3",
                      std::to_string(exporter.pid())},
                     {}})
        .out;
  };
  const std::string metrics_file = "--metrics-file=" + folder + "/vorn.prom";

  // The device name becomes the name label checked below.
  StartPackage("--device-name=Kitchen");
  ASSERT_EQ(0, RunCli({"metrics", metrics_file}).exit_code);
  std::string page = scrape();
  for (const char* line :
       {"node_textfile_scrape_error 0\n", "vorn_package_state 0\n",
        "vorn_receiver_up 1\n", "vorn_receiver_info{name=\"Kitchen\"} 1\n",
        "vorn_receiver_status{field=\"status.volume.level\"} 0.4\n",
        "vorn_receiver_status{field=\"status.isStandBy\"} 0\n",
        "vorn_receiver_status_fields_dropped 0\n"}) {
    // The exporter's stderr is streamed along to show why a scrape went wrong.
    EXPECT_TRUE(Has(page, line)) << line << "in:\n"
                                 << page << exporter.ReadError();
  }

  StopPackage();
  ASSERT_EQ(0, RunCli({"metrics", metrics_file}).exit_code);
  page = scrape();
  EXPECT_TRUE(Has(page, "vorn_package_state 3\n")) << page;
  EXPECT_TRUE(Has(page, "vorn_receiver_up 0\n"));
  // A stopped package gives no status series at all, only the state and up lines.
  EXPECT_FALSE(Has(page, "vorn_receiver_status{"));
}

}  // namespace
}  // namespace test
}  // namespace vorn
