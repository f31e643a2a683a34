// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "post_processors/governor.h"

#include <cfloat>
#include <cmath>

#include "base/logging/logging.h"
#include "post_processors/pass_through_processor.h"
#include "post_processors/plugin_config.h"
#include "post_processors/sample_buffer.h"

namespace post_processors {

namespace {

// 2^-23, the single-precision epsilon: volume changes up to this are noise.
constexpr double kVolumeEpsilon = 1.1920928955078125e-07;

}  // namespace

// Each check below runs only when the text parsed as a dictionary, and the first one that fails
// sets the single message that is logged; the multiplier test is written as "not at most FLT_MAX"
// so that a NaN multiplier fails as well.
std::unique_ptr<AudioPostProcessor2> Governor::Create(const std::string& config,
                                                      int32_t channels) {
  std::string error;
  std::unique_ptr<base::JsonValue> dict = ParseConfigDictionary(config, &error);
  double onset = 0.0;
  double multiplier = 0.0;
  if (dict && !FindNumber(*dict, "onset_volume", &onset)) {
    error = "\"onset_volume\" is missing or not a number";
  } else if (dict && !FindNumber(*dict, "clamp_multiplier", &multiplier)) {
    error = "\"clamp_multiplier\" is missing or not a number";
  } else if (dict && !(std::fabs(multiplier) <= FLT_MAX)) {
    error = "\"clamp_multiplier\" is beyond the float range";
  } else if (dict && channels < 1) {
    error = "the channel count is below 1: " + std::to_string(channels);
  }
  if (!error.empty()) {
    LOG(ERROR) << "Governor disabled, audio passes unchanged: " << error;
    return std::make_unique<PassThroughProcessor>(channels, error);
  }
  auto governor = std::make_unique<Governor>(onset, multiplier, channels);
  // Log readers match this line's location, governor.cc(41).
  LOG_AT_LINE(INFO, 41) << "Created a governor: onset_volume = " << onset
                        << ", clamp_multiplier = " << multiplier;
  return governor;
}

Governor::Governor(double onset_volume, double clamp_multiplier,
                   int32_t channels)
    : status_{-1, channels, 0, 0, nullptr},
      onset_volume_(onset_volume),
      clamp_multiplier_(clamp_multiplier) {
  // No frame has been processed yet, so this snaps the current gain to unity, and the first
  // Process snaps again: with volume 0.9, onset 0.8 and multiplier 0.5, the very first block
  // starts at 0.5 instead of ramping down from 1.0.
  ramp_.SetTargetGain(1.0);
}

Governor::~Governor() = default;

bool Governor::Configure(const ProcessorConfig& config) {
  if (!AcceptSampleRate(config.sample_rate, "Governor")) return false;
  status_.sample_rate = config.sample_rate;
  // Re-applies the present target, so the step is derived again for the new rate: a change of 0.5
  // at 48000 gives 0.5 * 1000 / (100 * 48000) per frame, which is 4800 frames.
  ramp_.SetSampleRate(static_cast<double>(config.sample_rate));
  return true;
}

ProcessorStatus* Governor::Status() { return &status_; }

double Governor::GainForVolume(float volume) const {
  // The epsilon margin lets a volume equal to the onset, or one that float rounding put below it
  // by at most 2^-23, still select the multiplier.
  if (static_cast<double>(volume) > onset_volume_ - kVolumeEpsilon) {
    return static_cast<double>(static_cast<float>(clamp_multiplier_));
  }
  return 1.0;
}

void Governor::Process(float* data, int32_t frames, float volume) {
  status_.output_buffer = data;
  // Written as "not at most" so that a NaN volume counts as a change (and
  // then selects unity gain, since no comparison with NaN holds).
  const float change = std::fabs(last_volume_ - volume);
  if (!(change <= static_cast<float>(kVolumeEpsilon))) {
    last_volume_ = volume;
    ramp_.SetTargetGain(GainForVolume(volume));
  }
  const size_t samples =
      BlockSampleCount(data, frames, status_.output_channels);
  // A block with no samples returns here after the target was already updated, so a zero-frame
  // call still takes note of the volume.
  if (samples == 0) return;
  ramp_.Process(data, static_cast<size_t>(frames),
                static_cast<size_t>(status_.output_channels));
}

bool Governor::SetSettings(double onset_volume, double clamp_multiplier) {
  if (!std::isfinite(onset_volume) ||
      !(std::fabs(clamp_multiplier) <= FLT_MAX)) {
    return false;
  }
  // Identical settings keep last_volume_, so a running ramp does not get its step recomputed from
  // the current gain.
  if (onset_volume == onset_volume_ && clamp_multiplier == clamp_multiplier_) {
    return true;
  }
  onset_volume_ = onset_volume;
  clamp_multiplier_ = clamp_multiplier;
  // No comparison with NaN holds, so Process sees a change (see there).
  last_volume_ = NAN;
  return true;
}

bool Governor::Reconfigure(const std::string& config_text) { return false; }

void Governor::Notification1(int32_t value) {}

void Governor::Notification2(int32_t value) {}

}  // namespace post_processors
