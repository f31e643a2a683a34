// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// A test plug-in that makes the host's calls visible in its output: each
// Process call writes its frame count into the first sample of the block
// (channel 0 of frame 0) and leaves every other sample alone. Reading the
// output file back then shows where every block began and how long it was.
// It has no refusal query, and its factory tells on standard error whether
// the host redirected standard error around the call.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "post_processors/audio_post_processor2.h"

namespace {

struct stat stderr_at_load;  // standard error when the library was loaded
__attribute__((constructor)) void NoteStandardError() {
  fstat(2, &stderr_at_load);
}

class BlockProbe final : public AudioPostProcessor2 {
 public:
  explicit BlockProbe(int32_t channels)
      : status_{-1, channels, 0, 0, nullptr} {}

  bool Configure(const ProcessorConfig& config) override {
    status_.sample_rate = config.sample_rate;
    return true;
  }
  ProcessorStatus* Status() override { return &status_; }
  void Process(float* data, int32_t frames, float volume) override {
    status_.output_buffer = data;
    if (data != nullptr && frames > 0) data[0] = static_cast<float>(frames);
  }
  bool Reconfigure(const std::string& config_text) override { return false; }
  void Notification1(int32_t value) override {}
  void Notification2(int32_t value) override {}

 private:
  ProcessorStatus status_;
};

}  // namespace

extern "C" AudioPostProcessor2* AudioPostProcessor2Shlib_Create(
    const std::string& config, int32_t channels) {
  struct stat now;
  const bool same = fstat(2, &now) == 0 &&
                    now.st_dev == stderr_at_load.st_dev &&
                    now.st_ino == stderr_at_load.st_ino;
  std::fprintf(stderr, "block probe: standard error %s\n",
               same ? "as at load" : "redirected");
  return new BlockProbe(channels);
}
