// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The delay's audio path, compiled for speed apart from the configuration
// code in delay_post_processor.cc, which is compiled for size.

#include <algorithm>
#include <cstddef>

#include "post_processors/delay_post_processor.h"
#include "post_processors/sample_buffer.h"

namespace post_processors {

void DelayPostProcessor::Process(float* data, int32_t frames, float volume) {
  status_.output_buffer = data;
  if (BlockSampleCount(data, frames, status_.output_channels) == 0) return;
  delay_set_.Process(data, static_cast<size_t>(frames));
}

void MultiChannelDelay::Process(float* data, size_t frames) {
  const size_t stride = static_cast<size_t>(channels_);
  for (size_t c = 0; c < rings_.size(); ++c) {
    ChannelRing& ring = rings_[c];
    if (ring.length == 0) continue;
    float* samples = ring.samples.get();
    int32_t position = ring.position;
    float* sample = data + c;
    // Runs up to the ring's end, so the wrap-around test leaves the inner
    // loop; the sample order is the same as one frame at a time.
    size_t remaining = frames;
    while (remaining > 0) {
      const size_t run =
          std::min(remaining, static_cast<size_t>(ring.length - position));
      float* slot = samples + position;
      for (size_t j = 0; j < run; ++j, sample += stride) {
        const float out = slot[j];
        slot[j] = *sample;
        *sample = out;
      }
      remaining -= run;
      position += static_cast<int32_t>(run);
      if (position == ring.length) position = 0;
    }
    ring.position = position;
  }
}

}  // namespace post_processors
