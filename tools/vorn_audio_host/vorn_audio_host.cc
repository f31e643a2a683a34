// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// vorn_audio_host: runs audio post-processor plug-ins over a WAV file the way
// the media pipeline does. Each plug-in is loaded with dlopen, created
// through AudioPostProcessor2Shlib_Create with its configuration text and the
// file's channel count, configured with the file's sample rate, and driven
// block by block in place; the plug-ins run in the order given.
//
//   vorn_audio_host --input=in.wav --output=out.wav
//       --plugin=build/default/src/post_processors/libvorn_governor_2.0.so
//       --config='{"onset_volume": 0.5, "clamp_multiplier": 0.5}'
//       --plugin=libvorn_sound_meter_2.0.so --config='{"name": "out"}'
//
//   vorn_audio_host --input=in.wav --volume-sweep=0:1 --plot=levels.svg
//       --plugin=libvorn_governor_2.0.so
//       --config='{"onset_volume": 0.5, "clamp_multiplier": 0.5}'
//
//   vorn_audio_host --generate-tone=440 --seconds=3 --output=tone.wav
//
// A --plugin with a "/" is a path; a bare name is looked up beside this
// program, then in the installed plug-in folder. The output is written to a
// temporary file beside it and renamed into place only when the run
// succeeds; an output that is the input file itself is refused. A plug-in
// that refuses its configuration fails the run before anything is written.
//
// Exit status 0 on success, 1 with a message on standard error otherwise.

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging/string_number.h"
#include "post_processors/audio_post_processor2.h"
#include "vorn_audio_host/input_file.h"
#include "vorn_audio_host/level_plot.h"
#include "vorn_audio_host/output_file.h"
#include "vorn_audio_host/plugin_chain.h"
#include "vorn_audio_host/usage_text.h"

namespace {

using audio_host::Input;
using audio_host::LevelRecorder;
using audio_host::LoadedPlugin;
using audio_host::Output;
using audio_host::PluginRequest;

constexpr int32_t kMaxBlockFrames = 1 << 20;
// The most samples (frames times channels) one block may hold: 64 MiB of
// floats. Larger blocks are refused before anything is allocated; on 32-bit
// ARM their size may not even fit a size_t.
constexpr int64_t kMaxBlockSamples = int64_t{1} << 24;
// Frames per libsndfile read and write, rounded down to whole blocks (and
// never below one block).
constexpr int64_t kChunkFrames = 1 << 16;

// The --format values of a generated tone and their libsndfile formats.
struct ToneFormat {
  const char* name;
  int format;
};
constexpr ToneFormat kToneFormats[] = {
    {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
};

struct Options {
  std::string input;
  std::string output;
  std::vector<PluginRequest> plugins;
  int32_t block_frames = 256;
  float volume = 1.0f;
  bool sweep = false;  // the volume goes from `volume` to `sweep_to`
  float sweep_to = 1.0f;
  std::string plot;
  bool tail = true;
  bool verbose = false;
  bool help = false;
  double tone_hz = 0.0;  // > 0: generate mode
  double seconds = 3.0;
  int32_t rate = 48000;
  int32_t channels = 2;
  double amplitude = 0.5;
  int tone_format = kToneFormats[0].format;
};

// `value` as printf's %g writes it.
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vorn_audio_host: %s\n", message.c_str());
  return 1;
}

bool ParseDouble(const std::string& text, double* out) {
  return base::StringToDouble(text, out);
}

bool ParseInt(const std::string& text, int32_t low, int32_t high,
              int32_t* out) {
  int32_t value = 0;
  if (!base::StringToInt32(text, &value) || value < low || value > high) {
    return false;
  }
  *out = value;
  return true;
}

constexpr char kVolumeRule[] =
    ": the volume must be a finite number within the float range (magnitude "
    "at most 3.40282e+38)";

// Reads a volume; false unless `text` is a finite number within the float
// range (converting a double outside it to float is undefined).
bool ParseVolume(const std::string& text, float* out) {
  double volume = 0.0;
  if (!ParseDouble(text, &volume) || !std::isfinite(volume) ||
      std::fabs(volume) > static_cast<double>(FLT_MAX)) {
    return false;
  }
  *out = static_cast<float>(volume);
  return true;
}

bool IsValueOption(const std::string& name) {
  for (const char* option :
       {"--input", "--output", "--plugin", "--config", "--block-frames",
        "--volume", "--volume-sweep", "--plot", "--generate-tone", "--seconds",
        "--rate", "--channels", "--amplitude", "--format"}) {
    if (name == option) return true;
  }
  return false;
}

// Fills *options from argv; returns false with *error set on a bad option.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    const std::string value = has_value ? arg.substr(equals + 1) : "";
    bool ok = true;
    if (name == "--help" && !has_value) {
      options->help = true;
    } else if (name == "--no-tail" && !has_value) {
      options->tail = false;
    } else if (name == "--verbose" && !has_value) {
      options->verbose = true;
    } else if (!has_value) {
      *error = (IsValueOption(name) ? "option " + arg + " needs a value"
                                    : "unknown option " + arg) +
               " (see --help)";
      return false;
    } else if (name == "--input") {
      options->input = value;
      ok = !value.empty();
    } else if (name == "--output") {
      options->output = value;
      ok = !value.empty();
    } else if (name == "--plugin") {
      options->plugins.push_back(PluginRequest{value, std::nullopt});
      ok = !value.empty();
    } else if (name == "--config") {
      if (options->plugins.empty()) {
        *error = "--config must follow the --plugin it configures";
        return false;
      }
      options->plugins.back().config = value;
    } else if (name == "--block-frames") {
      ok = ParseInt(value, 1, kMaxBlockFrames, &options->block_frames);
    } else if (name == "--volume") {
      if (!ParseVolume(value, &options->volume)) {
        *error = "bad option " + arg + kVolumeRule;
        return false;
      }
      options->sweep = false;
    } else if (name == "--volume-sweep") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos ||
          !ParseVolume(value.substr(0, colon), &options->volume) ||
          !ParseVolume(value.substr(colon + 1), &options->sweep_to)) {
        *error = "bad option " + arg + ": give FROM:TO, each" + kVolumeRule;
        return false;
      }
      options->sweep = true;
    } else if (name == "--plot") {
      options->plot = value;
      ok = !value.empty();
    } else if (name == "--format") {
      ok = false;
      for (const ToneFormat& format : kToneFormats) {
        if (value == format.name) {
          options->tone_format = format.format;
          ok = true;
        }
      }
    } else if (name == "--generate-tone") {
      ok = ParseDouble(value, &options->tone_hz) && options->tone_hz > 0.0 &&
           std::isfinite(options->tone_hz);
    } else if (name == "--seconds") {
      ok = ParseDouble(value, &options->seconds) && options->seconds > 0.0 &&
           options->seconds <= 86400.0;
    } else if (name == "--rate") {
      ok = ParseInt(value, 1, 768000, &options->rate);
    } else if (name == "--channels") {
      ok = ParseInt(value, 1, 64, &options->channels);
    } else if (name == "--amplitude") {
      ok = ParseDouble(value, &options->amplitude) &&
           std::fabs(options->amplitude) <= 1.0;
    } else {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    }
    if (!ok) {
      *error = "bad option " + arg + " (see --help)";
      return false;
    }
  }
  return true;
}

struct FreeDeleter {
  void operator()(float* p) const { std::free(p); }
};

int GenerateTone(const Options& options) {
  if (options.output.empty()) return Fail("--generate-tone needs --output");
  SF_INFO info = {};
  info.samplerate = options.rate;
  info.channels = options.channels;
  info.format = options.tone_format;
  Output out;
  std::string error;
  if (!out.Open(options.output, nullptr, info, &error)) return Fail(error);
  const int64_t total =
      static_cast<int64_t>(std::llround(options.seconds * options.rate));
  const size_t channels = static_cast<size_t>(options.channels);
  std::vector<float> block(4096 * channels);
  const double step = 2.0 * M_PI * options.tone_hz / options.rate;
  for (int64_t frame = 0; frame < total;) {
    const int64_t count = std::min<int64_t>(4096, total - frame);
    for (int64_t j = 0; j < count; ++j) {
      const float s = static_cast<float>(
          options.amplitude * std::sin(step * static_cast<double>(frame + j)));
      for (size_t c = 0; c < channels; ++c) block[j * channels + c] = s;
    }
    if (sf_writef_float(out.file(), block.data(), count) != count) {
      return Fail("write error on " + options.output);
    }
    frame += count;
  }
  if (!out.Commit(&error)) return Fail(error);
  return 0;
}

// A run's three stages. Load opens the input and the output and loads the
// plug-ins; Process streams the input through the plug-ins into the output,
// measuring the levels around them for --plot; Finish unloads the plug-ins,
// writes the picture and commits the output. Each returns false with *error
// set.
struct Run {
  explicit Run(const Options& run_options) : options(run_options) {}

  const Options& options;
  Input in;
  Output out;
  std::vector<LoadedPlugin> plugins;
  std::unique_ptr<LevelRecorder> levels;  // null without --plot
  // The silence run after the input (none with --no-tail): delays in series
  // add up, and that much lets the last input out.
  int64_t tail_frames = 0;

  bool Load(std::string* error);
  bool Process(std::string* error);
  bool Finish(std::string* error);

  // Whether --plot names a file the run may replace: not the input, not the
  // output. False with *error set.
  bool PlotPathAllowed(std::string* error) const;
  // The volume passed with the block that starts at input frame `frame`.
  float VolumeAt(int64_t frame) const;
  // The picture's title: the input and how it was run, then one line per
  // plug-in with its configuration.
  std::vector<std::string> TitleLines() const;
};

bool Run::PlotPathAllowed(std::string* error) const {
  struct stat existing;
  if (options.plot == options.output) {
    *error = "--plot and --output name the same file " + options.plot;
    return false;
  }
  if (stat(options.plot.c_str(), &existing) == 0 &&
      existing.st_dev == in.identity.st_dev &&
      existing.st_ino == in.identity.st_ino) {
    *error = "--plot=" + options.plot + " is the input file itself";
    return false;
  }
  return true;
}

float Run::VolumeAt(int64_t frame) const {
  if (!options.sweep) return options.volume;
  const int64_t total = in.info.frames;
  if (total <= 0 || frame >= total) return options.sweep_to;
  const double from = options.volume;
  return static_cast<float>(from + (options.sweep_to - from) *
                                       static_cast<double>(frame) /
                                       static_cast<double>(total));
}

std::vector<std::string> Run::TitleLines() const {
  std::string volume = "volume " + FormatNumber(options.volume);
  if (options.sweep) {
    volume = "volume sweep " + FormatNumber(options.volume) + " to " +
             FormatNumber(options.sweep_to);
  }
  std::vector<std::string> lines = {
      "vorn_audio_host: " + audio_host::BaseName(options.input) + ", " +
      std::to_string(in.info.samplerate) + " Hz, " +
      std::to_string(in.info.channels) + " ch, blocks of " +
      std::to_string(options.block_frames) + " frames, " + volume};
  if (options.plugins.empty()) lines.push_back("no plug-ins");
  for (size_t i = 0; i < options.plugins.size(); ++i) {
    lines.push_back(
        std::to_string(i + 1) + ". " +
        audio_host::BaseName(options.plugins[i].path) + " " +
        audio_host::ConfigFor(options.plugins[i], in.info.channels));
  }
  return lines;
}

bool Run::Load(std::string* error) {
  if (options.input.empty()) {
    *error = "--input is required (see --help)";
    return false;
  }
  if (!OpenInput(options.input, &in, error)) return false;
  const int64_t channels = in.info.channels;
  const int64_t block_frames = options.block_frames;
  // The buffer's size is checked before anything is allocated.
  if (block_frames * channels > kMaxBlockSamples) {
    *error = "a block of " + std::to_string(block_frames) + " frames of " +
             std::to_string(channels) + " channels needs " +
             std::to_string(block_frames * channels * 4 >> 20) +
             " MiB, more than the limit of " +
             std::to_string(kMaxBlockSamples * 4 >> 20) +
             " MiB; use a smaller --block-frames";
    return false;
  }
  if (!options.plot.empty() && !PlotPathAllowed(error)) return false;
  if (!options.output.empty() &&
      !out.Open(options.output, &in.identity, in.info, error)) {
    return false;
  }
  for (const PluginRequest& request : options.plugins) {
    if (!audio_host::LoadPlugin(request, in.info.channels, in.info.samplerate,
                                options.verbose, &plugins, error)) {
      return false;
    }
    if (options.tail) {
      tail_frames += plugins.back().processor->Status()->tail_frames;
    }
  }
  if (!options.plot.empty()) {
    levels = std::make_unique<LevelRecorder>(
        in.info.channels, in.info.samplerate,
        std::max<int64_t>(in.info.frames, 0) + tail_frames);
  }
  return true;
}

bool Run::Process(std::string* error) {
  const int64_t channels = in.info.channels;
  const int64_t block_frames = options.block_frames;
  int64_t tail = tail_frames;
  // The file is read and written in chunks of whole blocks (libsndfile's
  // per-call cost dominates at small block sizes), and each chunk is handed
  // to the plug-ins block by block. Block boundaries stay where reading one
  // block at a time would put them: every chunk but the last is a whole
  // number of blocks, so only the stream's final block can be short. A chunk
  // holds at most kMaxBlockSamples samples unless one block alone is that
  // large.
  const int64_t chunk_target =
      std::min<int64_t>(kChunkFrames, kMaxBlockSamples / channels);
  const int64_t chunk_frames =
      std::max<int64_t>(chunk_target / block_frames, 1) * block_frames;
  const size_t chunk_samples = static_cast<size_t>(chunk_frames * channels);
  std::unique_ptr<float, FreeDeleter> buffer(
      static_cast<float*>(std::calloc(chunk_samples, sizeof(float))));
  if (!buffer) {
    *error = "cannot allocate " +
             std::to_string(chunk_samples * sizeof(float) >> 20) +
             " MiB for the audio buffer; use a smaller --block-frames";
    return false;
  }
  float* const chunk = buffer.get();
  bool input_done = false;
  int64_t position = 0;  // input frame at the start of the next block
  while (true) {
    int64_t frames = 0;
    if (!input_done) {
      frames = sf_readf_float(in.file.get(), chunk, chunk_frames);
      if (frames < chunk_frames) input_done = true;
    }
    if (input_done && frames < chunk_frames && tail > 0) {
      const int64_t fill = std::min<int64_t>(chunk_frames - frames, tail);
      std::fill(chunk + frames * channels, chunk + (frames + fill) * channels,
                0.0f);
      frames += fill;
      tail -= fill;
    }
    if (frames == 0) break;
    for (int64_t start = 0; start < frames; start += block_frames) {
      float* block = chunk + start * channels;
      const int64_t count = std::min(block_frames, frames - start);
      const float volume = VolumeAt(position);
      position += count;
      if (levels) levels->Input(block, count);
      for (LoadedPlugin& p : plugins) {
        p.processor->Process(block, static_cast<int32_t>(count), volume);
      }
      if (levels) levels->Output(block, count, volume);
    }
    if (out.file() && sf_writef_float(out.file(), chunk, frames) != frames) {
      *error = "write error on " + options.output;
      return false;
    }
  }
  if (sf_error(in.file.get()) != SF_ERR_NO_ERROR) {
    *error =
        "read error on " + options.input + ": " + sf_strerror(in.file.get());
    return false;
  }
  return true;
}

bool Run::Finish(std::string* error) {
  plugins.clear();  // processors are deleted before their libraries close
  if (levels) {
    levels->Finish();
    const std::string svg = audio_host::PlotSvg(*levels, TitleLines());
    // Written beside the destination and renamed over it: a reader never
    // sees a partial picture, and a failed write leaves the old one.
    const mode_t mask = umask(0);
    umask(mask);
    if (base::WriteFileByRename(base::FilePath(options.plot), svg.data(),
                                static_cast<int>(svg.size()),
                                0666 & ~mask) < 0) {
      *error =
          "cannot write " + options.plot + ": " + audio_host::ErrnoText(errno);
      return false;
    }
  }
  if (!out.file() || out.Commit(error)) return true;
  if (levels) unlink(options.plot.c_str());  // a failed run writes nothing
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(error);
  if (options.help) {
    std::fputs(audio_host::kUsage, stdout);
    return 0;
  }
  if (options.tone_hz > 0.0) return GenerateTone(options);
  Run run(options);
  if (!run.Load(&error) || !run.Process(&error) || !run.Finish(&error)) {
    return Fail(error);
  }
  return 0;
}
