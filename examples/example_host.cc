// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// A small host for the vorn audio plug-ins: loads the plug-in library named
// on the command line, creates and configures its processor from a JSON
// text, runs one second of a generated stereo tone through it in blocks, as
// a media pipeline would, and prints each channel's levels before and after.
//
//   make
//   lib="$(pkg-config --variable=governor vorn-post-processors)"
//   ./example_host "$lib" '{"onset_volume": 0.6, "clamp_multiplier": 0.5}' 0.9
//
// Arguments: the library's path, its configuration, and the stream volume
// handed to every block (default 1). Exit status 0, or 1 with a message.

#include <dlfcn.h>
#include <vorn/audio_post_processor2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;  // frames per second
constexpr int kChannels = 2;  // interleaved: left, right, left, ...
constexpr int kBlockFrames = 256;

// One channel's levels over a whole buffer.
struct Levels {
  double rms_db;    // mean power in dB relative to full scale (1.0)
  float peak;       // largest absolute sample
  int first_sound;  // first frame that is not silent, or -1
};

Levels Measure(const std::vector<float>& audio, int channel) {
  double sum = 0.0;
  Levels levels = {0.0, 0.0f, -1};
  const int frames = static_cast<int>(audio.size()) / kChannels;
  for (int j = 0; j < frames; ++j) {
    const float x = audio[j * kChannels + channel];
    sum += static_cast<double>(x) * x;
    if (std::fabs(x) > levels.peak) levels.peak = std::fabs(x);
    if (x != 0.0f && levels.first_sound < 0) levels.first_sound = j;
  }
  levels.rms_db = 10.0 * std::log10(sum / frames);
  return levels;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "example_host: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    return Fail("usage: example_host PLUGIN.so CONFIG_JSON [VOLUME]");
  }
  const float volume = argc == 4 ? std::strtof(argv[3], nullptr) : 1.0f;

  // dlopen, never linking: every plug-in exports the same function names.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  auto create = reinterpret_cast<AudioPostProcessor2Shlib_CreateFunction>(
      dlsym(library, "AudioPostProcessor2Shlib_Create"));
  auto refusal = reinterpret_cast<AudioPostProcessor2Shlib_RefusalFunction>(
      dlsym(library, "AudioPostProcessor2Shlib_Refusal"));
  if (create == nullptr || refusal == nullptr) {
    return Fail(std::string(argv[1]) + " is not a vorn plug-in");
  }

  // A refused configuration still yields a processor, which passes the
  // audio unchanged; the refusal query tells, with the reason.
  AudioPostProcessor2* processor = create(argv[2], kChannels);
  ProcessorConfig config = {kRate};
  const bool configured = processor->Configure(config);
  const char* reason = refusal(processor);
  if (reason != nullptr || !configured) {
    const std::string why =
        reason != nullptr ? std::string("configuration refused: ") + reason
                          : "Configure failed";
    delete processor;  // before dlclose: its code lives in the library
    dlclose(library);
    return Fail(why);
  }

  // One second of a 1 kHz cosine at half of full scale on both channels.
  std::vector<float> before(kRate * kChannels);
  for (int j = 0; j < kRate; ++j) {
    const float x =
        0.5f * static_cast<float>(std::cos(2 * M_PI * 1000 * j / kRate));
    for (int c = 0; c < kChannels; ++c) before[j * kChannels + c] = x;
  }
  std::vector<float> after = before;
  for (int start = 0; start < kRate; start += kBlockFrames) {
    const int frames = std::min(kBlockFrames, kRate - start);
    processor->Process(&after[start * kChannels], frames, volume);
  }

  const ProcessorStatus* status = processor->Status();
  std::printf("%s at %d Hz, volume %g: latency %d frames, tail %d frames\n",
              argv[1], status->sample_rate, static_cast<double>(volume),
              status->latency_frames, status->tail_frames);
  for (int c = 0; c < kChannels; ++c) {
    const Levels in = Measure(before, c);
    const Levels out = Measure(after, c);
    std::printf(
        "channel %d: before %.2f dBFS peak %.3f from frame %d, "
        "after %.2f dBFS peak %.3f from frame %d, gain %.3f\n",
        c, in.rms_db, static_cast<double>(in.peak), in.first_sound, out.rms_db,
        static_cast<double>(out.peak), out.first_sound,
        static_cast<double>(out.peak / in.peak));
  }
  delete processor;
  dlclose(library);
  return 0;
}
