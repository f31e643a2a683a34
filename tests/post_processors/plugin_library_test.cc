// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Loads the built plug-in libraries the way the host does and drives them
// through the exported factory only.

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "post_processors/audio_post_processor2.h"
#include "tests/support/log_line.h"
#include "tests/support/output_capture.h"

namespace {

// Owns one handle from dlopen and looks each exported symbol up again with dlsym on every call, so
// a symbol the library does not export comes back as null rather than failing at load time.
class PluginLibrary {
 public:
  // RTLD_NODELETE keeps the library's process-wide state mapped after
  // dlclose, as in a host that never unloads plug-ins.
  explicit PluginLibrary(const char* path)
      : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  // Closes only a handle that was opened; because of RTLD_NODELETE, the library's code and logging
  // state stay mapped, so a later PluginLibrary of the same path reuses them.
  ~PluginLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // Copying is deleted so that each handle is passed to dlclose exactly once.
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Null when the library does not export the factory; the first test checks this before any other
  // test relies on Create.
  AudioPostProcessor2Shlib_CreateFunction factory() const {
    return reinterpret_cast<AudioPostProcessor2Shlib_CreateFunction>(
        dlsym(handle_, "AudioPostProcessor2Shlib_Create"));
  }
  AudioPostProcessor2Shlib_RefusalFunction refusal() const {
    return reinterpret_cast<AudioPostProcessor2Shlib_RefusalFunction>(
        dlsym(handle_, "AudioPostProcessor2Shlib_Refusal"));
  }
  void* Symbol(const char* name) const { return dlsym(handle_, name); }
  // Requires a loaded library that exports the factory, because the looked-up pointer is called
  // without a check. The raw processor pointer the factory returns is owned from here on.
  std::unique_ptr<AudioPostProcessor2> Create(const std::string& config,
                                              int32_t channels) const {
    return std::unique_ptr<AudioPostProcessor2>(factory()(config, channels));
  }

 private:
  void* handle_;
};

// One row per built library: a configuration it accepts, one it refuses, and the exact reason text
// the refusal query must return for the refused one.
struct PluginCase {
  const char* path;
  const char* config;
  const char* refused;  // a configuration the plug-in refuses
  const char* refusal;  // and its reason
};

class PluginLibraryTest : public testing::TestWithParam<PluginCase> {
 protected:
  // Each test and each parameter opens the library anew in the fixture's constructor, and the
  // fixture's destructor closes it.
  PluginLibraryTest() : library_(GetParam().path) {}
  PluginLibrary library_;
};

TEST_P(PluginLibraryTest, ExportsTheFactoryAndTheRefusalQuery) {
  ASSERT_TRUE(library_.loaded()) << dlerror();
  EXPECT_NE(nullptr, library_.factory());
  ASSERT_NE(nullptr, library_.refusal());
  // Right after the factory: none for a good configuration, else the reason.
  vorn::test::ScopedOutputCapture err;  // the refusal's ERROR line
  // The temporary processor lives until the end of the full expression, so the refusal query reads
  // it before it is destroyed.
  EXPECT_EQ(nullptr,
            library_.refusal()(library_.Create(GetParam().config, 2).get()));
  // EXPECT_STREQ compares the text, not the pointer, so any rewording of a refusal message in a
  // plug-in breaks this row.
  EXPECT_STREQ(
      GetParam().refusal,
      library_.refusal()(library_.Create(GetParam().refused, 2).get()));
}

TEST_P(PluginLibraryTest, ExportsNothingOfTheBaseLayer) {
  ASSERT_TRUE(library_.loaded()) << dlerror();
  // Both are linked into every plug-in, but only as local symbols.
  EXPECT_EQ(nullptr, library_.Symbol("_ZN7logging22ShouldCreateLogMessageEi"));
  EXPECT_EQ(nullptr,
            library_.Symbol("_ZN4base10JsonReader11ReadToValueESt17basic_"
                            "string_viewIcSt11char_traitsIcEE"));
}

// Before Configure the status shows a sample rate of -1, no latency, no tail and no output buffer.
TEST_P(PluginLibraryTest, StatusRightAfterCreation) {
  ASSERT_TRUE(library_.loaded()) << dlerror();
  std::unique_ptr<AudioPostProcessor2> p =
      library_.Create(GetParam().config, 2);
  ASSERT_NE(nullptr, p);
  const ProcessorStatus* status = p->Status();
  EXPECT_EQ(-1, status->sample_rate);
  EXPECT_EQ(2, status->output_channels);
  EXPECT_EQ(0, status->latency_frames);
  EXPECT_EQ(0, status->tail_frames);
  EXPECT_EQ(nullptr, status->output_buffer);
  EXPECT_TRUE(p->Configure({44100}));
  EXPECT_EQ(44100, status->sample_rate);
  std::vector<float> block(2 * 16, 0.25f);
  p->Process(block.data(), 16, 0.1f);
  // The output buffer is the caller's own block, so processors work in place rather than into
  // storage of their own.
  EXPECT_EQ(block.data(), status->output_buffer);
}

// "{" is not valid JSON. The factory must still return a processor, and that processor passes
// samples through unchanged.
TEST_P(PluginLibraryTest, InvalidTextYieldsPassThrough) {
  ASSERT_TRUE(library_.loaded()) << dlerror();
  // The library logs through its own copy of the logging state, which writes
  // to this process's standard error.
  vorn::test::ScopedOutputCapture err;
  std::unique_ptr<AudioPostProcessor2> p = library_.Create("{", 2);
  // Exactly one ERROR line is expected, and it is counted before the pointer is checked, so the
  // log is verified even if creation failed.
  EXPECT_EQ(1, vorn::test::CountLogLines(err.Finish(), "ERROR", ""));
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(p->Configure({48000}));
  std::vector<float> block = {0.1f, -0.2f, 0.3f, -0.4f};
  p->Process(block.data(), 2, 1.0f);
  // Exact float equality holds because a pass-through leaves every sample untouched.
  EXPECT_EQ((std::vector<float>{0.1f, -0.2f, 0.3f, -0.4f}), block);
}

// Each parameter pairs a library path, which the build defines, with an accepted configuration, a
// refused configuration and the refusal reason.
INSTANTIATE_TEST_SUITE_P(
    Libraries, PluginLibraryTest,
    testing::Values(
        PluginCase{VORN_GOVERNOR_PLUGIN,
                   R"({"onset_volume": 0.5, "clamp_multiplier": 0.5})", "{}",
                   R"("onset_volume" is missing or not a number)"},
        PluginCase{VORN_DELAY_PLUGIN, R"({"delay_us": [0, 100]})",
                   R"({"delay_us": [0]})",
                   R"("delay_us" has 1 entries for 2 channels)"},
        PluginCase{VORN_SOUND_METER_PLUGIN, R"({"name": "t"})", "[]",
                   "the configuration is not a JSON dictionary"}));

// The delay refuses a delay too long for the rate in Configure, until a
// Configure succeeds.
TEST(PluginBehaviourTest, DelayTellsARefusalOfTheLatestConfigure) {
  PluginLibrary library(VORN_DELAY_PLUGIN);
  // 1e12 us is 1e6 s. At 48000 Hz that is 4.8e10 frames, which is refused; at a rate of 1 it is
  // 1e6 frames, which the next Configure accepts.
  auto p = library.Create(R"({"delay_us": [0, 1e12]})", 2);
  vorn::test::ScopedOutputCapture err;
  EXPECT_FALSE(p->Configure({48000}));
  EXPECT_STREQ("channel 1 delay of 1e+12 us at 48000 Hz is too many frames",
               library.refusal()(p.get()));
  // The refusal reflects only the most recent Configure: after one succeeds, the query returns
  // null again.
  EXPECT_TRUE(p->Configure({1}));  // a million frames fit
  EXPECT_EQ(nullptr, library.refusal()(p.get()));
}

TEST(PluginBehaviourTest, GovernorScalesAboveOnset) {
  PluginLibrary library(VORN_GOVERNOR_PLUGIN);
  ASSERT_TRUE(library.loaded()) << dlerror();
  auto p =
      library.Create(R"({"onset_volume": 0.5, "clamp_multiplier": 0.25})", 1);
  p->Configure({48000});
  std::vector<float> block(7, 1.0f);
  // The volume equals onset_volume here, and every sample of 1.0 comes out as 0.25, the
  // clamp_multiplier.
  p->Process(block.data(), 7, 0.5f);
  for (float s : block) EXPECT_EQ(0.25f, s);
  // "{}" lacks onset_volume, the same configuration the parameterized case expects to be refused.
  EXPECT_FALSE(p->Reconfigure("{}"));
}

TEST(PluginBehaviourTest, DelayShiftsSecondChannel) {
  PluginLibrary library(VORN_DELAY_PLUGIN);
  ASSERT_TRUE(library.loaded()) << dlerror();
  // 62.5 us at 48000 Hz is 62.5e-6 * 48000 = 3 frames, which is the tail.
  auto p = library.Create(R"({"delay_us": [0, 62.5]})", 2);
  p->Configure({48000});
  EXPECT_EQ(3, p->Status()->tail_frames);
  std::vector<float> block = {1, 2, 3, 4, 5, 6, 7, 8};
  p->Process(block.data(), 4, 1.0f);
  // The block is interleaved stereo. Channel 1 holds 2, 4, 6, 8; delayed by 3 frames, it becomes
  // 0, 0, 0, 2. Channel 0 has no delay and keeps 1, 3, 5, 7.
  EXPECT_EQ((std::vector<float>{1, 0, 3, 0, 5, 0, 7, 2}), block);
}

TEST(PluginBehaviourTest, MeterReportsOnHostStderr) {
  PluginLibrary library(VORN_SOUND_METER_PLUGIN);
  ASSERT_TRUE(library.loaded()) << dlerror();
  auto p = library.Create(R"({"name": "lib"})", 1);
  // At a rate of 4, the four frames below make one whole reporting interval, so Process writes
  // exactly one report line.
  p->Configure({4});
  std::vector<float> block(4, 0.5f);
  vorn::test::ScopedOutputCapture err;
  p->Process(block.data(), 4, 1.0f);
  const std::string log = err.Finish();
  EXPECT_TRUE(vorn::test::IsOnlyLogLine(log, "INFO", "meter.cc",
                                        "Power [lib]: -6,  Peak: 0.50, "));
  EXPECT_EQ(88,
            vorn::test::ParseLogLine(log).value_or(vorn::test::LogLine()).line);
  EXPECT_TRUE(p->Reconfigure(R"({"name": "x"})"));
}

TEST(PluginBehaviourTest, TwoProcessorsOfOneLibraryAreIndependent) {
  PluginLibrary library(VORN_DELAY_PLUGIN);
  ASSERT_TRUE(library.loaded()) << dlerror();
  // 1000 us at 48000 Hz is 48 frames, and 2000 us at 8000 Hz is 16 frames. Different tails and
  // distinct status pointers show that the two processors share no state.
  auto a = library.Create(R"({"delay_us": [1000]})", 1);
  auto b = library.Create(R"({"delay_us": [2000]})", 1);
  a->Configure({48000});
  b->Configure({8000});
  EXPECT_EQ(48, a->Status()->tail_frames);
  EXPECT_EQ(16, b->Status()->tail_frames);
  EXPECT_NE(a->Status(), b->Status());
}

}  // namespace
