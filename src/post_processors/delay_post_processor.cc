// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "post_processors/delay_post_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/logging/logging.h"
#include "post_processors/pass_through_processor.h"
#include "post_processors/plugin_config.h"

namespace post_processors {

namespace {

// Delays each channel of an interleaved stream by its own time. Create validates "delay_us" or
// falls back to a PassThroughProcessor; Configure turns microseconds into frames at the rate and
// hands them to MultiChannelDelay, whose rings hold the samples in flight. ReserveDelayUs grows
// the rings so that SetChannelDelayUs can retune one channel without allocating. Failures in
// Configure go through Refuse, which zeroes every delay and keeps the reason RefusalOf returns; a
// later successful Configure clears it.
constexpr double kMicrosecondsPerSecond = 1000000.0;

}  // namespace

// sample_rate -1 marks "not configured", which FramesFor tests; the channel count is fixed by the
// number of delays given here.
DelayPostProcessor::DelayPostProcessor(std::vector<double> delays_us)
    : status_{-1, static_cast<int32_t>(delays_us.size()), 0, 0, nullptr},
      delays_us_(std::move(delays_us)),
      delay_set_(static_cast<int32_t>(delays_us_.size())) {}

DelayPostProcessor::~DelayPostProcessor() = default;

ProcessorStatus* DelayPostProcessor::Status() { return &status_; }

// Every Configure, even at an unchanged rate, drops the samples in flight
// and restarts the delayed channels with silence.
bool DelayPostProcessor::Configure(const ProcessorConfig& config) {
  const int32_t rate = config.sample_rate;
  // A non-positive rate returns here, before sample_rate or the rings are touched.
  if (!AcceptSampleRate(rate, "Delay")) return false;
  status_.sample_rate = rate;
  const int32_t channels = status_.output_channels;
  std::vector<int32_t> frames(static_cast<size_t>(channels), 0);
  for (int32_t i = 0; i < channels; ++i) {
    // Delays are finite and not negative (checked at creation), so only the
    // upper end can be out of range. Log readers match the INFO line's
    // location below; keep its line number.
    const double quotient = delays_us_[static_cast<size_t>(i)] *
                            static_cast<double>(rate) / kMicrosecondsPerSecond;
    // 1000 us at 48000 Hz gives 48.0, so 48 frames; 15 us at 100000 Hz gives 1.5, which becomes 2.
    const double rounded = std::round(quotient);  // halves away from zero
    // The negated <= also counts a NaN as out of range; 1e15 us at 48000 Hz is 4.8e13 frames,
    // above 2^31 - 1, and is refused.
    if (!(rounded <= std::numeric_limits<int32_t>::max())) {
      char reason[128];  // %g writes doubles as the log stream does: 1e+15
      std::snprintf(reason, sizeof(reason),
                    "channel %d delay of %g us at %d Hz is too many frames", i,
                    delays_us_[static_cast<size_t>(i)], rate);
      // Earlier channels have already logged their INFO lines, and sample_rate keeps the new rate.
      return Refuse(reason);
    }
    const int32_t delay = static_cast<int32_t>(rounded);
    frames[static_cast<size_t>(i)] = delay;
    // Log readers match this line's location, delay_post_processor.cc(55).
    LOG_AT_LINE(INFO, 55) << "ch " << i << " delay: " << delay << "frames";
  }

  // SetDelays replaces every ring or none, so a failed allocation reaches Refuse with the old
  // rings intact.
  if (!delay_set_.SetDelays(frames)) {
    return Refuse("cannot allocate the delay lines");
  }
  refusal_.clear();
  // The constructor's precondition of at least one delay keeps frames non-empty; for [0, 120]
  // latency is 0 and tail 120.
  status_.latency_frames = *std::min_element(frames.begin(), frames.end());
  status_.tail_frames = *std::max_element(frames.begin(), frames.end());
  return true;
}

std::unique_ptr<AudioPostProcessor2> DelayPostProcessor::Create(
    const std::string& config, int32_t channels) {
  std::string error;
  std::vector<double> delays;
  // When parsing fails, dict is null, every check below is skipped and error keeps what
  // ParseConfigDictionary wrote.
  std::unique_ptr<base::JsonValue> dict = ParseConfigDictionary(config, &error);
  const base::JsonValue* list =
      dict ? dict->FindKeyOfType("delay_us", base::JsonValue::Type::LIST)
           : nullptr;
  // The first failing check wins: 2 channels with a 3-entry list reports "delay_us" has 3 entries
  // for 2 channels.
  if (dict && channels < 1) {
    error = "the channel count is below 1: " + std::to_string(channels);
  } else if (dict && list == nullptr) {
    error = "\"delay_us\" is missing or not a list";
  } else if (dict && list->ListSize() != static_cast<size_t>(channels)) {
    error = "\"delay_us\" has " + std::to_string(list->ListSize()) +
            " entries for " + std::to_string(channels) + " channels";
  }
  if (error.empty()) {
    delays.reserve(list->ListSize());
    for (const base::JsonValue& element : list->GetList()) {
      double delay_us = 0.0;
      // Each accepted entry is pushed before the next is read, so delays.size() is the current
      // index; for [0, "x"] the message names entry 1.
      if (!element.GetAsDouble(&delay_us)) {
        error = "\"delay_us\" entry " + std::to_string(delays.size()) +
                " is not a number";
        break;
      }
      // The negated >= also rejects NaN; -0.0 passes, since it compares equal to 0.0.
      if (!(delay_us >= 0.0) || !std::isfinite(delay_us)) {
        error = "\"delay_us\" entry " + std::to_string(delays.size()) +
                " is negative or not finite";
        break;
      }
      delays.push_back(delay_us);
    }
  }
  if (!error.empty()) {
    LOG(ERROR) << "Delay disabled, audio passes unchanged: " << error;
    return std::make_unique<PassThroughProcessor>(channels, error);
  }
  return std::make_unique<DelayPostProcessor>(std::move(delays));
}

bool DelayPostProcessor::Reconfigure(const std::string& config_text) {
  return false;
}

void DelayPostProcessor::Notification1(int32_t value) {}

void DelayPostProcessor::Notification2(int32_t value) {}

// Same arithmetic and range test as Configure; before the first Configure sample_rate is -1, so
// every call fails.
bool DelayPostProcessor::FramesFor(double delay_us, int32_t* frames) const {
  if (status_.sample_rate <= 0 || !(delay_us >= 0.0) ||
      !std::isfinite(delay_us)) {
    return false;
  }
  const double rounded =
      std::round(delay_us * static_cast<double>(status_.sample_rate) /
                 kMicrosecondsPerSecond);
  if (!(rounded <= std::numeric_limits<int32_t>::max())) return false;
  *frames = static_cast<int32_t>(rounded);
  return true;
}

bool DelayPostProcessor::ReserveDelayUs(double max_delay_us) {
  int32_t frames = 0;
  // Reserve runs only when the conversion succeeds, so a rejected maximum leaves the rings
  // untouched.
  return FramesFor(max_delay_us, &frames) && delay_set_.Reserve(frames);
}

bool DelayPostProcessor::SetChannelDelayUs(int32_t channel, double delay_us) {
  int32_t frames = 0;
  if (channel < 0 || channel >= status_.output_channels ||
      !FramesFor(delay_us, &frames) ||
      !delay_set_.SetChannelDelay(channel, frames)) {
    return false;
  }
  // Written only after the ring accepted the length, so a refused change leaves delays_us_ as it
  // was.
  delays_us_[static_cast<size_t>(channel)] = delay_us;
  // Latency and tail are recomputed from the frames in force in every ring: rings [0, 48] changed
  // to [96, 48] give latency 48, tail 96.
  int32_t shortest = delay_set_.delay_frames(0);
  int32_t longest = shortest;
  for (int32_t c = 1; c < status_.output_channels; ++c) {
    shortest = std::min(shortest, delay_set_.delay_frames(c));
    longest = std::max(longest, delay_set_.delay_frames(c));
  }
  status_.latency_frames = shortest;
  status_.tail_frames = longest;
  return true;
}

bool DelayPostProcessor::Refuse(std::string reason) {
  LOG(ERROR) << "Delay disabled, audio passes unchanged: " << reason;
  refusal_ = std::move(reason);
  // All-zero delays bypass every channel, so audio passes unchanged while the refusal stands.
  delay_set_.SetDelays(
      std::vector<int32_t>(static_cast<size_t>(status_.output_channels), 0));
  status_.latency_frames = 0;
  status_.tail_frames = 0;
  return false;
}

const char* DelayPostProcessor::RefusalOf(
    const AudioPostProcessor2* processor) {
  // Anything that is not a DelayPostProcessor, such as the pass-through Create returns on a bad
  // configuration, is answered by PassThroughProcessor::RefusalOf.
  const auto* delay = dynamic_cast<const DelayPostProcessor*>(processor);
  if (delay == nullptr) return PassThroughProcessor::RefusalOf(processor);
  // The pointer lives until refusal_ changes: a later refusal reassigns it and a successful
  // Configure clears it.
  return delay->refusal_.empty() ? nullptr : delay->refusal_.c_str();
}

MultiChannelDelay::MultiChannelDelay(int32_t channels)
    : channels_(channels), rings_(static_cast<size_t>(channels)) {}

MultiChannelDelay::~MultiChannelDelay() = default;

bool MultiChannelDelay::SetDelays(const std::vector<int32_t>& delay_frames) {
  if (delay_frames.size() != rings_.size()) return false;
  // Build every ring first so that a failed allocation changes nothing.
  std::vector<ChannelRing> fresh(rings_.size());
  for (size_t c = 0; c < fresh.size(); ++c) {
    const int32_t length = delay_frames[c];
    // Returning here frees any rings already allocated in fresh; rings_ is untouched.
    if (length < 0) return false;
    if (length == 0) continue;
    // calloc checks the size product and gives all-zero bits, which is 0.0f.
    float* samples = static_cast<float*>(
        std::calloc(static_cast<size_t>(length), sizeof(float)));
    if (samples == nullptr) return false;
    fresh[c].samples.reset(samples);
    fresh[c].length = length;
    fresh[c].capacity = length;
  }
  rings_.swap(fresh);
  return true;
}

bool MultiChannelDelay::Reserve(int32_t max_frames) {
  if (max_frames < 0) return false;
  // Allocate every larger ring first so that a failure changes nothing.
  std::vector<std::unique_ptr<float, FreeDeleter>> larger(rings_.size());
  for (size_t c = 0; c < rings_.size(); ++c) {
    // Capacity only grows: a ring already large enough keeps its samples and position.
    if (rings_[c].capacity >= max_frames) continue;
    larger[c].reset(static_cast<float*>(
        std::calloc(static_cast<size_t>(max_frames), sizeof(float))));
    if (!larger[c]) return false;
  }
  for (size_t c = 0; c < rings_.size(); ++c) {
    if (!larger[c]) continue;
    ChannelRing& ring = rings_[c];
    // The samples in flight move over oldest first, so the position
    // becomes 0 and the output goes on unchanged.
    if (ring.length > 0) {
      const float* old = ring.samples.get();
      float* fresh = larger[c].get();
      // With length 4, position 1 and old [a, b, c, d], b leaves next: fresh becomes [b, c, d, a].
      std::copy(old + ring.position, old + ring.length, fresh);
      std::copy(old, old + ring.position,
                fresh + (ring.length - ring.position));
    }
    ring.samples = std::move(larger[c]);
    ring.capacity = max_frames;
    ring.position = 0;
  }
  return true;
}

bool MultiChannelDelay::SetChannelDelay(int32_t channel, int32_t frames) {
  if (channel < 0 || channel >= channels_) return false;
  ChannelRing& ring = rings_[static_cast<size_t>(channel)];
  if (frames < 0 || frames > ring.capacity) return false;
  // An unchanged length keeps the samples in flight, so setting the same delay again does not cut
  // the audio.
  if (frames == ring.length) return true;
  std::fill(ring.samples.get(), ring.samples.get() + frames, 0.0f);
  ring.length = frames;
  ring.position = 0;
  return true;
}

int32_t MultiChannelDelay::capacity_frames(int32_t channel) const {
  return rings_[static_cast<size_t>(channel)].capacity;
}

int32_t MultiChannelDelay::delay_frames(int32_t channel) const {
  return rings_[static_cast<size_t>(channel)].length;
}

}  // namespace post_processors
