// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The exports of libvorn_delay_2.0: the factory the host calls, and the
// question whether a processor it made refused its configuration. Ownership
// of the processor passes to the host, which deletes it through the
// interface.

#include "post_processors/audio_post_processor2.h"
#include "post_processors/delay_post_processor.h"

extern "C" AudioPostProcessor2* AudioPostProcessor2Shlib_Create(
    const std::string& config, int32_t channels) {
  return post_processors::DelayPostProcessor::Create(config, channels)
      .release();
}

extern "C" const char* AudioPostProcessor2Shlib_Refusal(
    const AudioPostProcessor2* processor) {
  return post_processors::DelayPostProcessor::RefusalOf(processor);
}
