// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The audio post-processor plug-in contract: the interface that the media
// pipeline drives, its two records, and the two functions that each plug-in
// library exports with C linkage, the factory and the refusal query.
//
// A host loads each plug-in with dlopen and finds its functions with dlsym:
//
//   void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
//   auto create = reinterpret_cast<AudioPostProcessor2Shlib_CreateFunction>(
//       dlsym(library, "AudioPostProcessor2Shlib_Create"));
//   auto refusal = reinterpret_cast<AudioPostProcessor2Shlib_RefusalFunction>(
//       dlsym(library, "AudioPostProcessor2Shlib_Refusal"));
//   AudioPostProcessor2* p = create(R"({"delay_us": [0, 1000]})", 2);
//   if (const char* why = refusal(p)) ...;  // runs, but passes audio as is
//   ProcessorConfig rate{48000};
//   p->Configure(rate);
//   p->Process(interleaved, frames, volume);  // in place, once per block
//   int32_t latency = p->Status()->latency_frames;
//   delete p;  // before dlclose: the processor's code is in the library
//   dlclose(library);
//
// Never link a plug-in library into a host (pkg-config gives no link flags
// for this reason): every library exports the same names, so a host linked
// with two of them would silently get the factory the linker found first.
//
// Buffers are interleaved 32-bit floats: the sample of channel c in frame j is
// element j * channels + c, where channels is the count given to the factory.
// Counts are frames, not samples. Processing is in place.
//
// One caller at a time per processor; no call overlaps another on the same
// object, and the status record is read between calls. Processors share
// nothing but their library's logging settings, so separate processors may
// run on separate threads.
//
// The plug-ins' configuration keys and behaviours follow the declarations.

#ifndef VORN_POST_PROCESSORS_AUDIO_POST_PROCESSOR2_H_
#define VORN_POST_PROCESSORS_AUDIO_POST_PROCESSOR2_H_

#include <cstdint>
#include <string>

// The contract's version, as in the libraries' names (libvorn_delay_2.0.so).
// The major number changes when hosts built for the previous one can no
// longer drive the libraries, the minor one when something is added beside.
#define VORN_AUDIO_POST_PROCESSOR2_VERSION_MAJOR 2
#define VORN_AUDIO_POST_PROCESSOR2_VERSION_MINOR 0

// A std::string crosses the factory call, so the host must use the string
// layout the plug-ins were built with: GCC's libstdc++ with its C++11 string.
#if defined(_LIBCPP_VERSION)
static_assert(false,
              "vorn plug-ins take libstdc++'s std::string, whose layout "
              "differs from libc++'s: build this host with libstdc++ "
              "(clang++ -stdlib=libstdc++)");
#elif defined(__GLIBCXX__) && !_GLIBCXX_USE_CXX11_ABI
static_assert(false,
              "vorn plug-ins take the C++11 std::string, whose layout differs "
              "from the old one that _GLIBCXX_USE_CXX11_ABI=0 selects: build "
              "this host without -D_GLIBCXX_USE_CXX11_ABI=0");
#endif

// What the host hands to Configure. Processors read nothing beyond
// `sample_rate`.
struct ProcessorConfig {
  int32_t sample_rate;  // frames per second of the audio Process will receive
};

// The record each processor keeps inside itself. Its address, returned by
// Status(), is fixed for the processor's lifetime, so a host may keep it and
// read the record after any call.
struct ProcessorStatus {
  int32_t sample_rate;      // -1 until the first Configure, then its rate
  int32_t output_channels;  // the factory's channel count; never changes
  int32_t latency_frames;   // delay added to every channel, in frames
  int32_t tail_frames;      // frames of output after the input has ended
  // The `data` of the latest Process, which is the host's own buffer: the
  // processed frames are there, since processing is in place, and nothing is
  // copied or kept beyond it. Null before the first Process.
  float* output_buffer;
};

// The processor interface. The order of the virtual operations is the order
// of the dispatch table that hosts rely on; do not reorder.
class AudioPostProcessor2 {
 public:
  virtual ~AudioPostProcessor2() = default;

  // Prepares the processor for `config.sample_rate` frames per second and
  // stores the rate in the status record. Called before the first Process and
  // again on a rate change. Returns false, with nothing changed, when the
  // rate is not positive; the delay also returns false when it refuses a
  // delay too long for the rate (see AudioPostProcessor2Shlib_Refusal).
  virtual bool Configure(const ProcessorConfig& config) = 0;

  // The status record; no copy, no side effect. Never null.
  virtual ProcessorStatus* Status() = 0;

  // Stores `data` in the status record's output_buffer, then processes
  // `frames` interleaved frames of `data` in place. `volume` is the host's
  // current volume for the stream (only the governor reads it). `frames` may
  // be 0; a negative count or a null `data` with frames > 0 processes nothing.
  virtual void Process(float* data, int32_t frames, float volume) = 0;

  // Offers a new configuration text while running; returns whether it was
  // applied. The text is read during the call only.
  virtual bool Reconfigure(const std::string& config_text) = 0;

  // Host notifications; every processor here ignores them and their value.
  virtual void Notification1(int32_t value) = 0;
  virtual void Notification2(int32_t value) = 0;

 protected:
  AudioPostProcessor2() = default;
  AudioPostProcessor2(const AudioPostProcessor2&) = delete;
  AudioPostProcessor2& operator=(const AudioPostProcessor2&) = delete;
};

#define VORN_PLUGIN_EXPORT __attribute__((visibility("default")))

// The factory. `config` holds one JSON text, read during the call only;
// `channels` is the interleaved channel count. Never returns null. The caller
// owns the result and destroys it with delete through this interface, before
// it closes the library. A configuration outside the rules below is logged
// as one ERROR line and yields a processor that leaves every sample untouched
// (the pipeline goes on playing); AudioPostProcessor2Shlib_Refusal tells.
extern "C" VORN_PLUGIN_EXPORT AudioPostProcessor2*
AudioPostProcessor2Shlib_Create(const std::string& config, int32_t channels);
using AudioPostProcessor2Shlib_CreateFunction =
    AudioPostProcessor2* (*)(const std::string& config, int32_t channels);

// Whether `processor`, made by this library's factory and not yet deleted,
// refused its configuration: null when it runs as configured, otherwise why,
// in one short text such as "\"clamp_multiplier\" is missing or not a
// number", which stays valid until the processor is configured again or
// deleted. Ask after the factory and after each Configure (the delay refuses
// a delay too long for the rate there, and Configure then returns false).
extern "C" VORN_PLUGIN_EXPORT const char* AudioPostProcessor2Shlib_Refusal(
    const AudioPostProcessor2* processor);
using AudioPostProcessor2Shlib_RefusalFunction =
    const char* (*)(const AudioPostProcessor2* processor);

// The plug-ins
//
// Each factory reads one JSON dictionary (strict JSON, nested at most 200
// deep). Keys a plug-in does not know are ignored; a number may be an integer
// or have decimals. Anything else is refused, as is a channel count below 1.
// The ranges in brackets are those of the LV2 bundle's controls; the
// libraries take every value the rules allow.
//
// libvorn_governor_2.0: a volume governor.
//   "onset_volume"      number, required: the volume, in the host's unit,
//                       from which the multiplier applies [0, 1].
//   "clamp_multiplier"  number, required: the linear gain while the volume
//                       is at or above the onset [0, 2]. Any value whose
//                       magnitude fits a float; beyond that it is refused.
//   Process scales the block by the multiplier while `volume` is at or above
//   the onset (volume > onset - 2^-23) and leaves it at unity gain below.
//   The gain moves along a linear ramp: a change of 0.1 or more takes
//   100 ms, a smaller one proportionally less. The first block takes its
//   gain at once; volume changes of at most 2^-23 are ignored. Latency and
//   tail are 0. Before the first Configure the ramp runs at 44100 Hz.
//   {"onset_volume": 0.6, "clamp_multiplier": 0.5} halves the stream (-6 dB)
//   while the volume is 0.6 or more.
//
// libvorn_delay_2.0: a fixed delay per channel.
//   "delay_us"  list of numbers, required: one delay per channel, in channel
//               order, in microseconds [0, 1000000]. Each finite and not
//               negative, and exactly as many as channels; else refused.
//   Each Configure turns the delays into whole frames (us * rate / 1e6,
//   halves away from zero: 1000 us at 48000 Hz is 48 frames) and restarts
//   every delayed channel with that many frames of silence. A delay of more
//   than 2^31 - 1 frames at the rate is refused there. latency_frames is the
//   SHORTEST channel delay (what every channel is delayed by at least),
//   tail_frames the longest. Before the first Configure the audio passes
//   unchanged. {"delay_us": [0, 2500]} delays the second channel of a stereo
//   stream by 2.5 ms, 120 frames at 48000 Hz.
//
// libvorn_sound_meter_2.0: a level meter; the samples are never changed.
//   "name"  string, optional: the label of its reports; missing or not a
//           string, the label is empty.
//   After each sample_rate frames (about a second) it logs one INFO line on
//   standard error with each channel's mean power in dB relative to full
//   scale (a silent channel prints -inf) and its peak, then starts over:
//     [<time>:INFO:meter.cc(<line>)] Power [mix]: -9, -9,  Peak: 0.50, 0.50,
//   A C++ host gets the levels only as this line (LV2 hosts get output
//   ports); with the log level above INFO there are none. Before the first
//   Configure it measures but never reports. Channel counts above 65536 are
//   refused. Reconfigure takes "name" from the new text (empty when it has
//   none), keeps the interval in progress and returns true; a text that is
//   not a JSON dictionary returns false and keeps the name. {"name": "mix"}.
//
// All three: only the meter takes Reconfigure; the governor and the delay
// return false without reading the text. Notification1 and Notification2
// are ignored. A refused processor accepts Configure (a positive rate) and
// passes every sample through unchanged, keeping its status record.
//
// Logging: the plug-ins write log lines to the host's standard error, each
// library with its own settings: the governor one INFO line when created,
// the delay one per channel at each Configure, the meter its reports, and
// every refusal one ERROR line. VORN_PLUGIN_LOG_LEVEL, read when the library
// is loaded, sets the least severity written: INFO (the default), WARNING,
// ERROR (refusals and other errors only) or FATAL (nothing). Any other value
// is ignored, with a WARNING line. Set it before the host loads the library.

#endif  // VORN_POST_PROCESSORS_AUDIO_POST_PROCESSOR2_H_
