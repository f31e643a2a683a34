// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The audio host's picture of a run: per-channel levels measured around the
// plug-in chain (never inside it) in short windows, the stream volume the
// host passed, and an SVG line chart of both, written as plain text.
//
//   LevelRecorder levels(2, 48000, expected_frames);
//   levels.Input(block, frames);           // before the chain
//   /* the plug-ins process `block` in place */
//   levels.Output(block, frames, volume);  // after the chain
//   levels.Finish();
//   std::string svg = PlotSvg(levels, title_lines);
//
// Levels are in dBFS relative to a sample value of 1.0: the RMS of a sine of
// amplitude 0.5 is -9.03 dBFS, its peak -6.02 dBFS. Silence is drawn at the
// floor, kFloorDb.

#ifndef VORN_TOOLS_VORN_AUDIO_HOST_LEVEL_PLOT_H_
#define VORN_TOOLS_VORN_AUDIO_HOST_LEVEL_PLOT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace audio_host {

// The lowest level drawn, in dBFS; quieter windows sit on it.
constexpr double kFloorDb = -90.0;
// Length of one measuring window, in seconds.
constexpr double kWindowSeconds = 0.010;

// Mean square and peak of each channel over consecutive windows of a fixed
// number of frames, fed block by block.
class LevelMeter {
 public:
  // `channels` >= 1, `window_frames` >= 1. Room for the windows of
  // `expected_frames` frames (up to 32 MiB) is reserved now, so Add does not
  // allocate while the stream stays within that length.
  LevelMeter(int32_t channels, int64_t window_frames, int64_t expected_frames);
  LevelMeter(const LevelMeter&) = delete;
  LevelMeter& operator=(const LevelMeter&) = delete;

  // Measures `frames` interleaved frames of `data` (channels() samples each).
  void Add(const float* data, int64_t frames);
  // Closes a partly filled last window; Add must not follow.
  void Finish();

  int32_t channels() const { return channels_; }
  int64_t window_frames() const { return window_frames_; }
  int64_t windows() const {
    return static_cast<int64_t>(levels_.size()) / (2 * channels_);
  }
  // Linear mean square and peak magnitude of `channel` in window `window`.
  float MeanSquare(int64_t window, int32_t channel) const {
    return levels_[static_cast<size_t>((window * channels_ + channel) * 2)];
  }
  float Peak(int64_t window, int32_t channel) const {
    return levels_[static_cast<size_t>((window * channels_ + channel) * 2 + 1)];
  }

 private:
  void CloseWindow();

  const int32_t channels_;
  const int64_t window_frames_;
  int64_t filled_ = 0;               // frames in the open window, < window
  std::vector<double> sum_squares_;  // per channel, of the open window
  std::vector<float> peaks_;         // per channel, of the open window
  std::vector<float> levels_;  // per closed window and channel: (ms, peak)
};

// The levels before and after the chain and the volume passed with them.
class LevelRecorder {
 public:
  // `rate` in frames per second; `expected_frames` as for LevelMeter.
  LevelRecorder(int32_t channels, int32_t rate, int64_t expected_frames);

  // The block as it enters the chain.
  void Input(const float* data, int64_t frames) { input_.Add(data, frames); }
  // The block as it leaves the chain, and the volume it was processed with.
  void Output(const float* data, int64_t frames, float volume);
  void Finish();

  int32_t rate() const { return rate_; }
  int64_t frames() const { return frames_; }
  const LevelMeter& input() const { return input_; }
  const LevelMeter& output() const { return output_; }
  // The volume passed with the block holding each window's first frame.
  const std::vector<float>& volumes() const { return volumes_; }

 private:
  const int32_t rate_;
  int64_t frames_ = 0;  // frames through the chain so far
  LevelMeter input_;
  LevelMeter output_;
  std::vector<float> volumes_;
};

// Level in dBFS of a linear power (mean square) or magnitude, never below
// kFloorDb.
double PowerDb(double mean_square);
double MagnitudeDb(double magnitude);

// The SVG picture of `levels`: one panel per channel with the input's and
// the output's RMS and peak over time, a panel with the volume, a legend,
// and `title_lines` on top (plain text; escaped here). Long runs are drawn
// with neighbouring windows merged, at most kMaxPlotPoints points per trace.
//
// Every trace is a <polyline> with an id ("ch0-in-rms", "ch1-out-peak",
// "volume"); each panel is a <g class="panel"> whose data-x0, data-px-per-s,
// data-y0 and data-px-per-unit attributes turn a point back into seconds and
// dB (or volume): t = (x - x0) / px-per-s, value = (y0 - y) / px-per-unit.
constexpr int64_t kMaxPlotPoints = 1500;
std::string PlotSvg(const LevelRecorder& levels,
                    const std::vector<std::string>& title_lines);

}  // namespace audio_host

#endif  // VORN_TOOLS_VORN_AUDIO_HOST_LEVEL_PLOT_H_
