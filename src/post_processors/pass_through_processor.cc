// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "post_processors/pass_through_processor.h"

#include <utility>

#include "post_processors/plugin_config.h"

namespace post_processors {

PassThroughProcessor::PassThroughProcessor(int32_t channels, std::string reason)
    : status_{-1, channels, 0, 0, nullptr},
      reason_(reason.empty() ? "refused" : std::move(reason)) {}

PassThroughProcessor::~PassThroughProcessor() = default;

const char* PassThroughProcessor::RefusalOf(
    const AudioPostProcessor2* processor) {
  // dynamic_cast gives null for a processor of any other class and for a null pointer, so both
  // yield null; the text comes from the const reason_ and stays valid while the processor lives.
  const auto* refused = dynamic_cast<const PassThroughProcessor*>(processor);
  return refused != nullptr ? refused->reason_.c_str() : nullptr;
}

bool PassThroughProcessor::Configure(const ProcessorConfig& config) {
  // When the rate is 0 or less, AcceptSampleRate has already logged the ERROR, and returning
  // before the store keeps the rate set earlier.
  if (!AcceptSampleRate(config.sample_rate, "Pass-through")) return false;
  status_.sample_rate = config.sample_rate;
  return true;
}

ProcessorStatus* PassThroughProcessor::Status() { return &status_; }

void PassThroughProcessor::Process(float* data, int32_t frames, float volume) {
  // Recording the block lets a host that reads output_buffer find its frames in place; the frame
  // count and volume are not used.
  status_.output_buffer = data;
}

bool PassThroughProcessor::Reconfigure(const std::string& config_text) {
  return false;
}

void PassThroughProcessor::Notification1(int32_t value) {}

void PassThroughProcessor::Notification2(int32_t value) {}

}  // namespace post_processors
