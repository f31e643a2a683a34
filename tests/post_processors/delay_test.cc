// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "post_processors/delay_post_processor.h"
#include "tests/support/log_capture.h"

namespace post_processors {
namespace {

// Interleaved frames where channel c of frame j holds 1000 * c + j + 1, so
// every sample names its origin and 0 means silence.
std::vector<float> Numbered(size_t frames, size_t channels, size_t first = 0) {
  std::vector<float> v(frames * channels);
  for (size_t j = 0; j < frames; ++j) {
    for (size_t c = 0; c < channels; ++c) {
      // With first = 256, frame 0 of channel 0 holds 257, so a second block carries on the
      // numbering of the first; Numbered(2, 2) gives {1, 1001, 2, 1002}.
      v[j * channels + c] = static_cast<float>(1000 * c + first + j + 1);
    }
  }
  return v;
}

// Takes one channel out of an interleaved block by starting at index c and stepping by the channel
// count; for {1, 1001, 2, 1002} with 2 channels and c = 1 it returns {1001, 1002}.
std::vector<float> Channel(const std::vector<float>& block, size_t channels,
                           size_t c) {
  std::vector<float> out;
  for (size_t i = c; i < block.size(); i += channels) out.push_back(block[i]);
  return out;
}

// Holds the processor through the AudioPostProcessor2 interface, as a host would, and casts back
// to DelayPostProcessor only to read the per-channel frame counts.
class DelayTest : public testing::Test {
 protected:
  void Make(const std::string& config, int32_t channels, int32_t rate) {
    processor_ = DelayPostProcessor::Create(config, channels);
    // A rate of 0 or below skips Configure, so tests can look at a processor that was created but
    // never configured.
    if (rate > 0) {
      ASSERT_TRUE(processor_->Configure({rate}));
    }
  }
  const MultiChannelDelay& delay_set() const {
    return static_cast<const DelayPostProcessor*>(processor_.get())
        ->delay_set();
  }

  std::unique_ptr<AudioPostProcessor2> processor_;
};

TEST_F(DelayTest, ZeroAndOneMillisecondAt48000) {
  Make(R"({"delay_us": [0, 1000]})", 2, 48000);
  EXPECT_EQ(0, delay_set().delay_frames(0));
  // Frames are delay_us * rate / 1000000: 1000 * 48000 / 1000000 = 48; tail_frames reports the
  // longest channel delay, and latency stays 0.
  EXPECT_EQ(48, delay_set().delay_frames(1));
  EXPECT_EQ(0, processor_->Status()->latency_frames);
  EXPECT_EQ(48, processor_->Status()->tail_frames);

  std::vector<float> block = Numbered(100, 2);
  const std::vector<float> input = block;
  processor_->Process(block.data(), 100, 1.0f);
  EXPECT_EQ(Channel(input, 2, 0), Channel(block, 2, 0));
  const std::vector<float> right = Channel(block, 2, 1);
  const std::vector<float> right_in = Channel(input, 2, 1);
  // The right channel starts with 48 silent frames, then frame j carries input frame j - 48, while
  // the left channel passes unchanged.
  for (size_t j = 0; j < 48; ++j) ASSERT_EQ(0.0f, right[j]) << j;
  for (size_t j = 48; j < 100; ++j) ASSERT_EQ(right_in[j - 48], right[j]) << j;
}

TEST_F(DelayTest, ConfigureLogsEachChannelsFrames) {
  // The capture starts after Create, so only the lines that Configure logs are counted.
  processor_ = DelayPostProcessor::Create(R"({"delay_us": [0, 2500]})", 2);
  vorn::test::ScopedLogCapture capture;
  processor_->Configure({48000});
  const std::vector<vorn::test::CapturedMessage> messages = capture.messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ("ch 0 delay: 0frames", messages[0].text);
  // 2500 us at 48000 Hz is 120 frames.
  EXPECT_EQ("ch 1 delay: 120frames", messages[1].text);
  for (const vorn::test::CapturedMessage& message : messages) {
    EXPECT_EQ(logging::LOG_INFO, message.severity);
    EXPECT_EQ("delay_post_processor.cc", message.file);
    // Pins the logging line in delay_post_processor.cc, so moving that statement breaks this test.
    EXPECT_EQ(55, message.line);
  }
}

TEST_F(DelayTest, RoundsHalvesAwayFromZero) {
  // 31.25 * 48000 / 1000000 = 1.5 rounds up to 2, and 10.4 gives 0.4992, which rounds down to 0.
  Make(R"({"delay_us": [10.4, 31.25, 1000, 1000.0]})", 4, 48000);
  EXPECT_EQ(0, delay_set().delay_frames(0));  // 0.4992 frames
  EXPECT_EQ(2, delay_set().delay_frames(1));  // exactly 1.5 frames
  EXPECT_EQ(48, delay_set().delay_frames(2));
  EXPECT_EQ(48, delay_set().delay_frames(3));  // integer and double alike
  EXPECT_EQ(0, processor_->Status()->latency_frames);
  EXPECT_EQ(48, processor_->Status()->tail_frames);
}

TEST_F(DelayTest, DelayLongerThanBlock) {
  // Output frame k is input frame k - 480. The first block covers frames 0 to 255 and stays
  // silent; in the second block index j is frame 256 + j, so the first sample arrives at j = 224
  // and holds input frame 0, the value 1.
  Make(R"({"delay_us": [10000]})", 1, 48000);  // 480 frames
  std::vector<float> first = Numbered(256, 1);
  std::vector<float> second = Numbered(256, 1, 256);
  processor_->Process(first.data(), 256, 1.0f);
  processor_->Process(second.data(), 256, 1.0f);
  for (float s : first) ASSERT_EQ(0.0f, s);
  for (size_t j = 0; j < 224; ++j) ASSERT_EQ(0.0f, second[j]) << j;
  for (size_t j = 224; j < 256; ++j) {
    ASSERT_EQ(static_cast<float>(j - 224 + 1), second[j]) << j;
  }
}

TEST_F(DelayTest, ContinuesAcrossBlocksOfVaryingSize) {
  // 62.5 us is 3 frames and 125 us is 6 frames; the block sizes add up to all 40 frames and
  // include an empty call.
  Make(R"({"delay_us": [62.5, 0, 125]})", 3, 48000);  // 3, 0, 6 frames
  std::vector<float> all = Numbered(40, 3);
  const std::vector<float> input = all;
  size_t frame = 0;
  for (size_t size : {1u, 0u, 7u, 2u, 13u, 17u}) {
    // Volume 0.0 is passed, yet the expected output is the unscaled input, so the delay does not
    // apply volume.
    processor_->Process(all.data() + 3 * frame, static_cast<int32_t>(size),
                        0.0f);
    frame += size;
  }
  for (size_t j = 0; j < 40; ++j) {
    // Channel 0 is shifted by 3 frames, channel 1 passes unchanged and channel 2 is shifted by 6
    // frames, with no seam at any block boundary.
    EXPECT_EQ(j < 3 ? 0.0f : input[3 * (j - 3)], all[3 * j]) << j;
    EXPECT_EQ(input[3 * j + 1], all[3 * j + 1]) << j;
    EXPECT_EQ(j < 6 ? 0.0f : input[3 * (j - 6) + 2], all[3 * j + 2]) << j;
  }
}

TEST_F(DelayTest, ConfigureAgainRestartsWithSilence) {
  Make(R"({"delay_us": [62.5]})", 1, 48000);  // 3 frames
  std::vector<float> block = Numbered(8, 1);
  processor_->Process(block.data(), 8, 1.0f);
  // A second Configure empties the delay line: the next block starts with three zeros, not with
  // the last three samples (6, 7, 8) of the block before.
  ASSERT_TRUE(processor_->Configure({48000}));
  block = Numbered(8, 1, 100);
  processor_->Process(block.data(), 8, 1.0f);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 101, 102, 103, 104, 105}), block);
  // 62.5 us at 96000 Hz is 6 frames, so the stored microseconds are converted again at the new
  // rate.
  ASSERT_TRUE(processor_->Configure({96000}));  // now 6 frames
  EXPECT_EQ(6, processor_->Status()->tail_frames);
  EXPECT_EQ(96000, processor_->Status()->sample_rate);
}

TEST_F(DelayTest, BeforeConfigureAudioIsUnchanged) {
  // Rate 0 skips Configure, so sample_rate keeps its initial -1 and the tail is 0.
  Make(R"({"delay_us": [1000, 2000]})", 2, 0);
  std::vector<float> block = Numbered(64, 2);
  const std::vector<float> input = block;
  processor_->Process(block.data(), 64, 1.0f);
  EXPECT_EQ(input, block);
  EXPECT_EQ(block.data(), processor_->Status()->output_buffer);
  EXPECT_EQ(-1, processor_->Status()->sample_rate);
  EXPECT_EQ(0, processor_->Status()->tail_frames);
}

TEST_F(DelayTest, ReconfigureIsRefused) {
  Make(R"({"delay_us": [1000]})", 1, 48000);
  // The refusal keeps both the 48-frame delay and the stored microsecond values.
  EXPECT_FALSE(processor_->Reconfigure(R"({"delay_us": [0]})"));
  EXPECT_EQ(48, delay_set().delay_frames(0));
  EXPECT_EQ(std::vector<double>{1000.0},
            static_cast<DelayPostProcessor*>(processor_.get())->delays_us());
}

TEST_F(DelayTest, EmptyBlockOnlyRecordsBuffer) {
  Make(R"({"delay_us": [1000]})", 1, 48000);
  float sample = 5.0f;
  // Zero frames leave the sample alone, but the buffer pointer is still recorded as the output.
  processor_->Process(&sample, 0, 1.0f);
  EXPECT_EQ(5.0f, sample);
  EXPECT_EQ(&sample, processor_->Status()->output_buffer);
}

// Error paths.

TEST_F(DelayTest, NonPositiveRateIsRefusedAndKeepsDelays) {
  Make(R"({"delay_us": [1000]})", 1, 48000);
  vorn::test::ScopedLogCapture capture;
  // A refused rate keeps the earlier 48000 Hz and the 48-frame tail.
  EXPECT_FALSE(processor_->Configure({0}));
  EXPECT_TRUE(
      capture.Has(logging::LOG_ERROR,
                  "Delay: ignoring a sample rate that is not positive: 0"));
  EXPECT_EQ(48000, processor_->Status()->sample_rate);
  EXPECT_EQ(48, processor_->Status()->tail_frames);
}

TEST_F(DelayTest, DelayBeyondInt32FramesBypasses) {
  // 1e12 us at 48000 Hz is 4.8e10 frames, beyond the int32 range. Rate 0 in Make makes this
  // Configure the first one, and after it fails the processor reports no latency or tail and
  // passes the audio through.
  Make(R"({"delay_us": [1000, 1e12]})", 2, 0);
  vorn::test::ScopedLogCapture capture;
  EXPECT_FALSE(processor_->Configure({48000}));
  EXPECT_EQ(1, capture.Count(logging::LOG_ERROR, "channel 1 delay of 1e+12 us"))
      << capture.Texts();
  EXPECT_EQ(0, processor_->Status()->latency_frames);
  EXPECT_EQ(0, processor_->Status()->tail_frames);
  std::vector<float> block = Numbered(64, 2);
  const std::vector<float> input = block;
  processor_->Process(block.data(), 64, 1.0f);
  EXPECT_EQ(input, block);
}

TEST_F(DelayTest, NegativeFramesOrNullDataTouchNothing) {
  Make(R"({"delay_us": [1000]})", 1, 48000);
  std::vector<float> block = Numbered(4, 1);
  // A negative frame count and null data are both ignored.
  processor_->Process(block.data(), -4, 1.0f);
  processor_->Process(nullptr, 4, 1.0f);
  EXPECT_EQ(Numbered(4, 1), block);
}

// One bad configuration: its text, the channel count, and a piece of text that the single error
// line must contain.
struct BadConfig {
  const char* config;
  int32_t channels;
  const char* reason;
};

class DelayBadConfigTest : public testing::TestWithParam<BadConfig> {};

TEST_P(DelayBadConfigTest, LogsErrorAndPassesAudioThrough) {
  vorn::test::ScopedLogCapture capture;
  // Each violation logs exactly one error during Create. After that, output_channels still reports
  // the requested count, Configure still succeeds, and audio passes unchanged with no tail.
  std::unique_ptr<AudioPostProcessor2> p =
      DelayPostProcessor::Create(GetParam().config, GetParam().channels);
  const std::vector<vorn::test::CapturedMessage> messages = capture.messages();
  ASSERT_EQ(1u, messages.size()) << capture.Texts();
  EXPECT_EQ(logging::LOG_ERROR, messages[0].severity);
  EXPECT_EQ("delay_post_processor.cc", messages[0].file);
  EXPECT_THAT(messages[0].text, testing::HasSubstr(GetParam().reason));
  EXPECT_EQ(GetParam().channels, p->Status()->output_channels);
  EXPECT_TRUE(p->Configure({48000}));
  std::vector<float> block = Numbered(8, 2);
  p->Process(block.data(), 4, 1.0f);
  EXPECT_EQ(Numbered(8, 2), block);
  EXPECT_EQ(0, p->Status()->tail_frames);
}

INSTANTIATE_TEST_SUITE_P(
    Violations, DelayBadConfigTest,
    testing::Values(
        BadConfig{"{\"delay_us\": [0, 1000]", 2, "not valid JSON"},
        BadConfig{"\"delay_us\"", 2, "not a JSON dictionary"},
        BadConfig{R"({"delays": [0, 1]})", 2, "\"delay_us\" is missing"},
        BadConfig{R"({"delay_us": 1000})", 2, "not a list"},
        BadConfig{R"({"delay_us": [0, 1, 2]})", 2, "has 3 entries for 2"},
        BadConfig{R"({"delay_us": [0, "1"]})", 2, "entry 1 is not a number"},
        BadConfig{R"({"delay_us": [-1, 0]})", 2, "entry 0 is negative"},
        BadConfig{R"({"delay_us": []})", 0, "channel count is below 1"}));

TEST(MultiChannelDelayTest, SetDelaysRefusesWrongShapes) {
  MultiChannelDelay d(2);
  // A list of the wrong length or with a negative entry is refused and leaves the earlier delays
  // (0) in place; a valid list of frame counts takes effect.
  EXPECT_FALSE(d.SetDelays({1}));
  EXPECT_FALSE(d.SetDelays({1, -1}));
  EXPECT_EQ(0, d.delay_frames(1));
  EXPECT_TRUE(d.SetDelays({0, 2}));
  EXPECT_EQ(2, d.delay_frames(1));
}

}  // namespace
}  // namespace post_processors
