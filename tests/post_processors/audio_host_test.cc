// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// End-to-end: runs the vorn_audio_host program with the built plug-ins over a
// WAV file written by the test, and checks exit status, output and log lines.
// VORN_EMULATOR, when set, is the blank-separated prefix that runs the host
// (qemu-arm under the armhf cross build).

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/log_line.h"
#include "tests/support/temp_dir.h"

namespace {

using vorn::test::HasLogLine;
using vorn::test::LogLine;
using vorn::test::ParseLogLines;

class AudioHostTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.valid()); }

  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // Writes `frames` stereo float frames: channel 0 constant 0.5, channel 1
  // counting up by 1/1024 from 1/1024.
  void WriteInput(const std::string& path, int frames) {
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, file);
    std::vector<float> data(2 * static_cast<size_t>(frames));
    for (int j = 0; j < frames; ++j) {
      data[2 * j] = 0.5f;
      data[2 * j + 1] = static_cast<float>((j % 1024) + 1) / 1024.0f;
    }
    ASSERT_EQ(frames, sf_writef_float(file, data.data(), frames));
    sf_close(file);
  }

  std::vector<float> ReadOutput(const std::string& path, int* channels) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, data.data(), info.frames);
    sf_close(file);
    *channels = info.channels;
    return data;
  }

  // Runs the host with `args`; returns its exit status, stderr in *log.
  // `level` is the plug-ins' log level (null: unset).
  int RunHost(const std::vector<std::string>& args, std::string* log,
              const char* level = nullptr) {
    std::vector<std::string> argv = {VORN_AUDIO_HOST};
    argv.insert(argv.end(), args.begin(), args.end());
    vorn::test::ChildOptions options;
    options.argv = vorn::test::WithEmulator(argv);
    options.unset_env = {"VORN_PLUGIN_LOG_LEVEL"};
    if (level != nullptr) options.env = {{"VORN_PLUGIN_LOG_LEVEL", level}};
    const vorn::test::ChildResult result = vorn::test::RunChild(options);
    *log = result.err;
    return result.exit_code;
  }

  // The meter's report lines in `log`: INFO lines of meter.cc, line 88.
  static std::vector<std::string> MeterReports(const std::string& log) {
    std::vector<std::string> reports;
    for (const LogLine& line : ParseLogLines(log)) {
      if (line.severity == "INFO" && line.file == "meter.cc" &&
          line.line == 88) {
        reports.push_back(line.text);
      }
    }
    return reports;
  }

  vorn::test::ScopedTempDir dir_;
};

TEST_F(AudioHostTest, RunsChainOfThreePlugins) {
  WriteInput(Path("in.wav"), 96000);
  std::string log;
  const std::vector<std::string> args = {
      "--input=" + Path("in.wav"),
      "--output=" + Path("out.wav"),
      "--block-frames=500",
      "--volume=0.9",
      "--plugin=" VORN_GOVERNOR_PLUGIN,
      R"(--config={"onset_volume": 0.8, "clamp_multiplier": 0.5})",
      "--plugin=" VORN_DELAY_PLUGIN,
      R"(--config={"delay_us": [0, 1000]})",
      "--plugin=" VORN_SOUND_METER_PLUGIN,
      R"(--config={"name": "e2e"})"};
  ASSERT_EQ(0, RunHost(args, &log)) << log;

  int channels = 0;
  std::vector<float> out = ReadOutput(Path("out.wav"), &channels);
  ASSERT_EQ(2, channels);
  ASSERT_EQ(2u * (96000 + 48), out.size());  // the delay's tail is flushed
  for (size_t j = 0; j < 96000; ++j) ASSERT_EQ(0.25f, out[2 * j]) << j;
  for (size_t j = 0; j < 48; ++j) ASSERT_EQ(0.0f, out[2 * j + 1]) << j;
  for (size_t j = 48; j < 96048; ++j) {
    const float in = static_cast<float>(((j - 48) % 1024) + 1) / 1024.0f;
    ASSERT_EQ(in * 0.5f, out[2 * j + 1]) << j;
  }

  EXPECT_TRUE(HasLogLine(log, "INFO", "governor.cc",
                         "Created a governor: onset_volume = 0.8, "
                         "clamp_multiplier = 0.5"));
  EXPECT_TRUE(HasLogLine(log, "INFO", "delay_post_processor.cc",
                         "ch 1 delay: 48frames"));
  // One report per 96 blocks of 500 frames: two in 96048 frames. Channel 0
  // is 0.25 throughout: 10 * log10(0.0625) = -12 dB.
  const std::vector<std::string> reports = MeterReports(log);
  ASSERT_EQ(2u, reports.size()) << log;
  for (const std::string& report : reports) {
    EXPECT_THAT(report, testing::MatchesRegex("Power \\[e2e\\]: -12, -[0-9]+,  "
                                              "Peak: 0\\.25, 0\\.50, "));
  }
}

// The probe writes each block's frame count into its first sample, so the
// output shows every block boundary. Returns the (start, frames) of each block
// in channel 0 of the output, assuming no input sample is above 1.
std::vector<std::pair<size_t, int>> Blocks(const std::vector<float>& out) {
  std::vector<std::pair<size_t, int>> blocks;
  for (size_t j = 0; 2 * j < out.size(); ++j) {
    if (out[2 * j] > 1.0f) blocks.emplace_back(j, static_cast<int>(out[2 * j]));
  }
  return blocks;
}

// Block boundaries expected when `total` frames are cut into `block` frames.
std::vector<std::pair<size_t, int>> Expected(size_t total, int block) {
  std::vector<std::pair<size_t, int>> blocks;
  for (size_t start = 0; start < total; start += static_cast<size_t>(block)) {
    blocks.emplace_back(start, static_cast<int>(std::min<size_t>(
                                   static_cast<size_t>(block), total - start)));
  }
  return blocks;
}

// The library reads the level as it loads (once for both governors); the
// second governor is refused.
TEST_F(AudioHostTest, PluginLogLevelComesFromTheEnvironment) {
  WriteInput(Path("in.wav"), 480);
  const struct {
    const char* level;
    int info, warning, error;  // lines of each severity
  } kCases[] = {{nullptr, 1, 0, 1},
                {"WARNING", 0, 0, 1},
                {"FATAL", 0, 0, 0},
                {"quiet", 1, 1, 1}};
  for (const auto& c : kCases) {
    std::string log;
    RunHost({"--input=" + Path("in.wav"), "--plugin=" VORN_GOVERNOR_PLUGIN,
             "--plugin=" VORN_GOVERNOR_PLUGIN, "--config={}"},
            &log, c.level);
    using vorn::test::CountLogLines;
    EXPECT_EQ(c.info, CountLogLines(log, "INFO", "Created a ")) << log;
    EXPECT_EQ(c.warning, CountLogLines(log, "WARNING", "LOG_LEVEL=quiet:"));
    EXPECT_EQ(c.error, CountLogLines(log, "ERROR", "disabled")) << log;
  }
}

class AudioHostBlockTest : public AudioHostTest {
 protected:
  // Runs the host over `input_frames` frames of the test input with `args`,
  // the probe last in the chain, and returns the stereo output.
  std::vector<float> RunProbed(int input_frames,
                               const std::vector<std::string>& args) {
    WriteInput(Path("in.wav"), input_frames);
    std::vector<std::string> all = {"--input=" + Path("in.wav"),
                                    "--output=" + Path("out.wav")};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--plugin=" VORN_BLOCK_PROBE_PLUGIN);
    std::string log;
    const int status = RunHost(all, &log);
    EXPECT_EQ(0, status) << log;
    EXPECT_THAT(log, testing::HasSubstr("block probe: standard error as at "
                                        "load\n"));  // never captured
    int channels = 0;
    std::vector<float> out = ReadOutput(Path("out.wav"), &channels);
    EXPECT_EQ(2, channels);
    return out;
  }
};

TEST_F(AudioHostBlockTest, EveryBlockButTheLastHasBlockFramesAcrossReadChunks) {
  // 150000 frames span several read chunks, 500 divides no power of two, and
  // the delay's 48-frame tail makes a short last block.
  std::vector<float> out =
      RunProbed(150000, {"--block-frames=500", "--plugin=" VORN_DELAY_PLUGIN,
                         R"(--config={"delay_us": [0, 1000]})"});
  ASSERT_EQ(2u * 150048, out.size());
  EXPECT_EQ(Expected(150048, 500), Blocks(out));
  // Between the marks, channel 0 is the input and channel 1 the delayed input.
  EXPECT_EQ(0.5f, out[2 * 1]);
  EXPECT_EQ(0.5f, out[2 * 149999]);
  EXPECT_EQ(0.0f, out[2 * 150001]);
  EXPECT_EQ(1.0f / 1024.0f, out[2 * 48 + 1]);
}

TEST_F(AudioHostBlockTest, BlocksLargerThanAReadChunkStayWhole) {
  std::vector<float> out = RunProbed(250000, {"--block-frames=100000"});
  ASSERT_EQ(2u * 250000, out.size());
  EXPECT_EQ(Expected(250000, 100000), Blocks(out));
}

TEST_F(AudioHostBlockTest, TailLongerThanTheLastChunkGoesOnInWholeBlocks) {
  // 1 s of delay at 48000 is 48000 frames of tail after an input that ends
  // exactly on a block boundary.
  std::vector<float> out =
      RunProbed(4096, {"--block-frames=1024", "--plugin=" VORN_DELAY_PLUGIN,
                       R"(--config={"delay_us": [1000000, 0]})"});
  ASSERT_EQ(2u * (4096 + 48000), out.size());
  EXPECT_EQ(Expected(4096 + 48000, 1024), Blocks(out));
  EXPECT_EQ(0.0f, out[2 * 1]);         // channel 0 is delayed by 1 s
  EXPECT_EQ(0.5f, out[2 * 48001]);     // ...and comes out after it
  EXPECT_EQ(0.0f, out[2 * 4096 + 1]);  // channel 1 ends with silence
  EXPECT_EQ(0.0f, out[2 * 52095 + 1]);
}

TEST_F(AudioHostBlockTest, NoTailStopsWithTheInput) {
  std::vector<float> out = RunProbed(
      3000, {"--no-tail", "--block-frames=256", "--plugin=" VORN_DELAY_PLUGIN,
             R"(--config={"delay_us": [0, 1000]})"});
  ASSERT_EQ(2u * 3000, out.size());
  EXPECT_EQ(Expected(3000, 256), Blocks(out));
}

TEST_F(AudioHostTest, MeteringOnlyWritesNoFile) {
  WriteInput(Path("in.wav"), 48000);
  std::string log;
  ASSERT_EQ(0, RunHost({"--input=" + Path("in.wav"),
                        "--plugin=" VORN_SOUND_METER_PLUGIN},
                       &log))
      << log;
  const std::vector<std::string> reports = MeterReports(log);
  ASSERT_EQ(1u, reports.size()) << log;
  EXPECT_THAT(reports[0], testing::StartsWith("Power []: -6, "));
}

TEST_F(AudioHostTest, GeneratesToneInEachFormat) {
  const std::pair<std::vector<std::string>, int> kFormats[] = {
      {{}, SF_FORMAT_PCM_16},
      {{"--format=pcm16"}, SF_FORMAT_PCM_16},
      {{"--format=float"}, SF_FORMAT_FLOAT}};
  for (const auto& [option, subtype] : kFormats) {
    std::vector<std::string> args = {"--generate-tone=1000", "--seconds=0.5",
                                     "--channels=1", "--amplitude=1",
                                     "--output=" + Path("tone.wav")};
    args.insert(args.end(), option.begin(), option.end());
    std::string log;
    ASSERT_EQ(0, RunHost(args, &log)) << log;
    SF_INFO info = {};
    SNDFILE* file = sf_open(Path("tone.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, file);
    sf_close(file);
    EXPECT_EQ(SF_FORMAT_WAV | subtype, info.format) << subtype;
    int channels = 0;
    std::vector<float> tone = ReadOutput(Path("tone.wav"), &channels);
    ASSERT_EQ(1, channels);
    ASSERT_EQ(24000u, tone.size());
    EXPECT_EQ(0.0f, tone[0]);
    EXPECT_NEAR(1.0f, tone[12], 1e-3);  // a quarter period at 48000
  }
}

TEST_F(AudioHostTest, HelpGoesToStdout) {
  std::string log;
  EXPECT_EQ(0, RunHost({"--help"}, &log));
  EXPECT_EQ("", log);
}

TEST_F(AudioHostTest, BadInputFailsWithMessage) {
  WriteInput(Path("in.wav"), 10);
  const std::string input = "--input=" + Path("in.wav");
  std::string log;
  EXPECT_EQ(1, RunHost({"--input=" + Path("missing.wav")}, &log));
  EXPECT_THAT(log, testing::HasSubstr("vorn_audio_host: cannot read"));
  EXPECT_EQ(1, RunHost({input, "--frobnicate"}, &log));
  EXPECT_THAT(log, testing::HasSubstr("unknown option --frobnicate"));
  EXPECT_EQ(1, RunHost({input, "--block-frames=0"}, &log));
  EXPECT_THAT(log, testing::HasSubstr("bad option --block-frames=0"));
  EXPECT_EQ(1, RunHost({input, "--plugin=" + Path("none.so")}, &log));
  EXPECT_THAT(log, testing::HasSubstr("cannot load plug-in"));
  EXPECT_EQ(1, RunHost({input, "--volume-sweep=1"}, &log));
  EXPECT_THAT(log, testing::HasSubstr("bad option --volume-sweep=1: give"));
  EXPECT_EQ(1, RunHost({"--generate-tone=1", "--format=pcm24"}, &log));
  EXPECT_THAT(log, testing::HasSubstr("bad option --format=pcm24"));
  EXPECT_EQ(1, RunHost({"--config={}", input}, &log));
  EXPECT_THAT(log, testing::HasSubstr("--config must follow"));
  EXPECT_EQ(1, RunHost({}, &log));
  EXPECT_THAT(log, testing::HasSubstr("--input is required"));
}

// The picture read back: each trace's points turned into (seconds, value)
// through the data attributes of the panel that holds it.
using Trace = std::vector<std::pair<double, double>>;

std::map<std::string, Trace> ReadPlot(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string svg = text.str();
  static const std::regex kElement(R"re(<(g|polyline) ([^>]*)>)re");
  static const std::regex kAttribute(R"re(([\w-]+)="([^"]*)")re");
  std::map<std::string, Trace> traces;
  std::map<std::string, std::string> panel;
  for (std::sregex_iterator e(svg.begin(), svg.end(), kElement), end; e != end;
       ++e) {
    std::map<std::string, std::string> attributes;
    const std::string body = e->str(2);
    for (std::sregex_iterator a(body.begin(), body.end(), kAttribute); a != end;
         ++a) {
      attributes[a->str(1)] = a->str(2);
    }
    if (e->str(1) == "g") {
      panel = attributes;
      continue;
    }
    std::istringstream points(attributes["points"]);
    double x, y;
    char comma;
    Trace& trace = traces[attributes["id"]];
    while (points >> x >> comma >> y) {
      trace.emplace_back(
          (x - std::stod(panel["data-x0"])) / std::stod(panel["data-px-per-s"]),
          (std::stod(panel["data-y0"]) - y) /
              std::stod(panel["data-px-per-unit"]));
    }
  }
  return traces;
}

// RMS or peak in dBFS of channel `c` of `interleaved` over 10 ms windows at
// 48000, at least -90.
std::vector<double> WindowLevels(const std::vector<float>& interleaved,
                                 int channels, int c, bool rms) {
  std::vector<double> levels;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  for (size_t start = 0; start < frames; start += 480) {
    const size_t end = std::min(frames, start + 480);
    double value = 0.0;
    for (size_t j = start; j < end; ++j) {
      const double s = interleaved[j * static_cast<size_t>(channels) + c];
      value = rms ? value + s * s : std::max(value, std::fabs(s));
    }
    const double db =
        rms ? 10 * std::log10(value / static_cast<double>(end - start))
            : 20 * std::log10(value);
    levels.push_back(std::max(-90.0, db));
  }
  return levels;
}

class AudioHostPlotTest : public AudioHostTest {
 protected:
  // Writes `seconds` of stereo 1000 Hz at 48000 whose channel c has
  // amplitude amplitude(c, frame); returns the samples.
  template <typename Amplitude>
  std::vector<float> WriteTone(double seconds, Amplitude amplitude) {
    const int frames = static_cast<int>(seconds * 48000);
    std::vector<float> data(2 * static_cast<size_t>(frames));
    for (int j = 0; j < frames; ++j) {
      for (int c = 0; c < 2; ++c) {
        data[2 * j + c] = static_cast<float>(
            amplitude(c, j) * std::sin(2 * M_PI * 1000 * j / 48000.0));
      }
    }
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(Path("in.wav").c_str(), SFM_WRITE, &info);
    EXPECT_NE(nullptr, file);
    EXPECT_EQ(frames, sf_writef_float(file, data.data(), frames));
    sf_close(file);
    return data;
  }

  // Runs the host over in.wav with --plot=plot.svg and `args`; returns the
  // traces.
  std::map<std::string, Trace> Plot(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--input=" + Path("in.wav"),
                                    "--plot=" + Path("plot.svg")};
    all.insert(all.end(), args.begin(), args.end());
    std::string log;
    EXPECT_EQ(0, RunHost(all, &log)) << log;
    return ReadPlot(Path("plot.svg"));
  }
};

TEST_F(AudioHostPlotTest, ToneThenSilenceIsPlottedAtItsLevelsThenTheFloor) {
  // Channel 0: -6 dBFS peaks for 0.5 s, then silence; channel 1: -12 dBFS
  // throughout, delayed by one window (10 ms) in the chain.
  const std::vector<float> in = WriteTone(1.0, [](int c, int j) {
    return c == 1 ? 0.25 : j < 24000 ? 0.5 : 0.0;
  });
  std::map<std::string, Trace> plot = Plot(
      {"--plugin=" VORN_DELAY_PLUGIN, R"(--config={"delay_us": [0, 10000]})"});
  for (const bool rms : {true, false}) {
    const std::string measure = rms ? "rms" : "peak";
    for (int c = 0; c < 2; ++c) {
      const std::vector<double> expected = WindowLevels(in, 2, c, rms);
      const Trace& input = plot["ch" + std::to_string(c) + "-in-" + measure];
      const Trace& output = plot["ch" + std::to_string(c) + "-out-" + measure];
      ASSERT_EQ(expected.size() + 1, input.size()) << measure;  // and the tail
      ASSERT_EQ(input.size(), output.size());
      for (size_t w = 0; w < expected.size(); ++w) {
        EXPECT_NEAR((w + 0.5) * 0.01, input[w].first, 1e-3) << w;
        EXPECT_NEAR(expected[w], input[w].second, 0.05) << measure << c << w;
        const double out = c == 0   ? expected[w]
                           : w == 0 ? -90
                                    : expected[w - 1];
        EXPECT_NEAR(out, output[w].second, 0.05) << measure << c << w;
      }
    }
  }
  EXPECT_NEAR(-6.02, plot["ch0-in-peak"][10].second, 0.05);
  EXPECT_NEAR(-9.03, plot["ch0-in-rms"][10].second, 0.05);
  EXPECT_EQ(-90.0, std::round(plot["ch0-in-rms"][60].second));
  EXPECT_NEAR(1.0, plot["volume"][0].second, 0.01);  // fixed by default

  // A real renderer takes the picture.
  if (std::string(VORN_RSVG_CONVERT).empty()) {
    GTEST_SKIP() << "rsvg-convert is missing (scripts/setup-deps installs it)";
  }
  vorn::test::ChildOptions render;
  render.argv = {VORN_RSVG_CONVERT, "--output=" + Path("plot.png"),
                 Path("plot.svg")};
  const vorn::test::ChildResult r = vorn::test::RunChild(render);
  ASSERT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ("", r.err);
  std::ifstream png(Path("plot.png"), std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string("\x89PNG"), std::string(magic, 4));
}

TEST_F(AudioHostPlotTest, SweepThroughTheGovernorLeavesTheInputAtTheOnset) {
  // Blocks of 100 ms: the volume steps 0, 0.1, ..., 0.9 and is constant for
  // the whole of each 100 ms ramp. (With smaller blocks each block's new
  // volume restarts the ramp from the remaining distance, as the governor
  // does for any volume change, and the gain settles later.)
  const std::vector<float> in = WriteTone(1.0, [](int, int) { return 0.5; });
  std::map<std::string, Trace> plot =
      Plot({"--volume-sweep=0:1", "--block-frames=4800",
            "--plugin=" VORN_GOVERNOR_PLUGIN,
            R"(--config={"onset_volume": 0.5, "clamp_multiplier": 0.5})"});
  const Trace& input = plot["ch1-in-rms"];
  const Trace& output = plot["ch1-out-rms"];
  const Trace& volume = plot["volume"];
  ASSERT_EQ(100u, input.size());
  ASSERT_EQ(100u, output.size());
  const double multiplier_db = 20 * std::log10(0.5);
  for (size_t w = 0; w < 100; ++w) {
    const double difference = output[w].second - input[w].second;
    if (w < 50) {                               // below the onset: unity gain
      EXPECT_NEAR(0.0, difference, 0.06) << w;  // points are 0.05 dB apart
    } else if (w == 50) {  // the volume reaches the onset: the ramp starts
      EXPECT_LT(difference, -0.1);
      EXPECT_GT(difference, multiplier_db / 2);
    } else if (w >= 60) {  // 100 ms later the multiplier holds
      EXPECT_NEAR(multiplier_db, difference, 0.06) << w;
    }
    EXPECT_NEAR(static_cast<double>(w / 10) / 10, volume[w].second, 0.005) << w;
  }
}

TEST_F(AudioHostPlotTest, ExitStatusAndFilesForRefusedMissingAndGoodPlugins) {
  WriteTone(0.1, [](int, int) { return 0.5; });
  const struct {
    std::string plugin;
    const char* config;  // null: no --config, the host's default
    int status;
    std::string message;
  } kCases[] = {
      {VORN_GOVERNOR_PLUGIN, R"({"onset_volume": 0.5})", 1,
       R"(plug-in libvorn_governor_2.0.so refused its configuration {"onset_volume": 0.5}: )"
       R"("clamp_multiplier" is missing or not a number)"
       "\n"},
      {VORN_DELAY_PLUGIN, R"({"delay_us": [1e15, 0]})", 1,
       "plug-in libvorn_delay_2.0.so: Configure(48000) failed: channel 0 "
       "delay of 1e+15 us at 48000 Hz is too many frames\n"},
      {Path("missing.so"), "{}", 1,
       "cannot load plug-in: " + Path("missing.so")},
      {VORN_DELAY_PLUGIN, R"({"delay_us": [0, 10]})", 0, ""},
      {VORN_GOVERNOR_PLUGIN, nullptr, 0,
       "Created a governor: onset_volume = "
       "0.8, clamp_multiplier = 0.5\n"},
      {VORN_DELAY_PLUGIN, nullptr, 0, "ch 1 delay: 0frames\n"},
  };
  for (const auto& c : kCases) {
    std::string log;
    EXPECT_EQ(
        c.status,
        RunHost({"--input=" + Path("in.wav"), "--output=" + Path("out.wav"),
                 "--plot=" + Path("plot.svg"), "--plugin=" + c.plugin,
                 c.config ? std::string("--config=") + c.config : "--no-tail"},
                &log))
        << log;
    EXPECT_THAT(log, testing::HasSubstr(c.message));
    EXPECT_EQ(c.status == 0, access(Path("out.wav").c_str(), F_OK) == 0) << log;
    EXPECT_EQ(c.status == 0, access(Path("plot.svg").c_str(), F_OK) == 0);
  }
}

}  // namespace
