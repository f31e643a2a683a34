// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_audio_host/level_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace audio_host {

namespace {

// Picture geometry, in SVG user units (pixels at 100%).
constexpr double kWidth = 900.0;
constexpr double kLeft = 78.0;  // room for the level axis and its label
constexpr double kRight = 24.0;
// 900 − 78 − 24 = 798 units across which the time axis runs from 0 to the duration.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
// PlotSvg stacks these from the top: one title line each, the legend, a level panel plus gap per
// channel, the volume panel, then the bottom margin.
constexpr double kTitleLineHeight = 17.0;
constexpr double kLegendHeight = 26.0;
constexpr double kLevelPanelHeight = 190.0;
constexpr double kVolumePanelHeight = 80.0;
constexpr double kPanelGap = 18.0;
constexpr double kBottom = 46.0;  // time labels and the axis title
// The level axis: kFloorDb to kTopDb, a grid line every kLevelStepDb.
constexpr double kTopDb = 6.0;
// OpenPanel starts its grid at the first multiple of the step at or above the floor, so with the
// top at 6 dB the highest level grid line is 0 dB.
constexpr double kLevelStepDb = 10.0;

// Time-axis steps in seconds; the first one giving at most ten intervals is
// used.
constexpr double kTimeSteps[] = {
    0.01, 0.02, 0.05, 0.1,   0.2,   0.5,   1.0,    2.0,    5.0,   10.0,
    20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0, 3600.0};

// One trace of a channel panel: which side of the chain, what measure, and
// how it is drawn.
struct TraceStyle {
  bool input;           // else the output
  bool rms;             // else the peak
  const char* side;     // "in" or "out", for the trace's id
  const char* measure;  // "rms" or "peak", for the trace's id
  const char* label;    // legend text
  const char* colour;
  const char* width;
};
// Drawn in this order, so the thicker RMS traces are painted over the peak traces; the legend
// lists them in the same order.
constexpr TraceStyle kTraces[] = {
    {true, false, "in", "peak", "input peak", "#9ecae1", "1"},
    {false, false, "out", "peak", "output peak", "#fdae6b", "1"},
    {true, true, "in", "rms", "input RMS", "#1f5fa8", "1.8"},
    {false, true, "out", "rms", "output RMS", "#d9480f", "1.8"},
};
// Used for both the volume legend entry and the volume polyline.
constexpr const char* kVolumeColour = "#2b8a3e";
// The most floats a LevelMeter reserves up front.
constexpr int64_t kMaxReserved = int64_t{1} << 23;

// The windows that `expected_frames` fill, the last one partly.
int64_t ExpectedWindows(int64_t expected_frames, int64_t window_frames) {
  // Only an estimate for reserving space: 1000 frames in windows of 480 give 3, two full windows
  // and one of 40 frames.
  return expected_frames / window_frames + 1;
}

// Formats one double with a printf format and appends it; output longer than 47 characters is cut
// short by snprintf.
void Append(std::string* out, const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof(text), format, value);
  *out += text;
}

// `text` with the XML specials escaped and control characters as blanks.
std::string Escape(const std::string& text) {
  // Bytes of 0x80 and above pass through unchanged, so multibyte UTF-8 text stays whole; tabs and
  // newlines become blanks.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

// Only `text` is escaped; `extra` is raw attribute text placed after the anchor and must begin
// with a blank.
void Text(std::string* svg, double x, double y, const char* anchor,
          const std::string& text, const char* extra = "") {
  *svg += "<text x=\"";
  Append(svg, "%.1f", x);
  *svg += "\" y=\"";
  Append(svg, "%.1f", y);
  *svg += "\" text-anchor=\"";
  *svg += anchor;
  *svg += "\"";
  *svg += extra;
  *svg += ">" + Escape(text) + "</text>\n";
}

void Line(std::string* svg, double x1, double y1, double x2, double y2,
          const char* colour, const char* extra = "") {
  *svg += "<line x1=\"";
  Append(svg, "%.1f", x1);
  *svg += "\" y1=\"";
  Append(svg, "%.1f", y1);
  *svg += "\" x2=\"";
  Append(svg, "%.1f", x2);
  *svg += "\" y2=\"";
  Append(svg, "%.1f", y2);
  *svg += "\" stroke=\"";
  *svg += colour;
  *svg += "\"";
  *svg += extra;
  *svg += "/>\n";
}

std::string Number(const char* format, double value) {
  std::string out;
  Append(&out, format, value);
  return out;
}

// Maps seconds and a panel's unit (dB or volume) to picture coordinates.
struct Panel {
  double top;
  double height;
  double low;   // value at the bottom edge
  double high;  // value at the top edge
  double px_per_s;

  // Since px_per_s is the plot width over the duration, 0 s maps to kLeft and the full duration to
  // the right edge.
  double X(double seconds) const { return kLeft + seconds * px_per_s; }
  double PxPerUnit() const { return height / (high - low); }
  double Y(double value) const {
    const double clamped = std::min(std::max(value, low), high);
    return top + (high - clamped) * PxPerUnit();
  }
};

// Opens a panel group with the attributes that map points back to values,
// draws its frame, horizontal grid and the vertical time grid.
void OpenPanel(std::string* svg, const Panel& panel, const std::string& id,
               const std::string& axis_title, double step,
               const char* tick_format, double time_step, double duration) {
  *svg += "<g class=\"panel\" id=\"" + id + "\" data-x0=\"" +
          Number("%.1f", kLeft) + "\" data-px-per-s=\"" +
          Number("%.6f", panel.px_per_s) + "\" data-y0=\"" +
          Number("%.4f", panel.top + panel.high * panel.PxPerUnit()) +
          "\" data-px-per-unit=\"" + Number("%.6f", panel.PxPerUnit()) +
          "\">\n";
  // The data-y0 written above is Y(0) = top + high × px-per-unit, so a reader turns a y back into
  // a value as (data-y0 − y) / data-px-per-unit and an x into seconds as (x − data-x0) /
  // data-px-per-s.
  const double bottom = panel.top + panel.height;
  // The 1e-9 slack keeps rounding in repeated additions from dropping the top line; a 0 to 1
  // volume panel with step 0.25 gets lines at 0, 0.25, 0.5, 0.75 and 1.
  for (double v = std::ceil(panel.low / step) * step; v <= panel.high + 1e-9;
       v += step) {
    const double y = panel.Y(v);
    Line(svg, kLeft, y, kLeft + kPlotWidth, y, "#e3e3e3");
    Text(svg, kLeft - 6, y + 4, "end", Number(tick_format, v));
  }
  for (double t = 0; t <= duration + 1e-9; t += time_step) {
    const double x = panel.X(t);
    Line(svg, x, panel.top, x, bottom, "#e3e3e3");
  }
  *svg += "<rect x=\"" + Number("%.1f", kLeft) + "\" y=\"" +
          Number("%.1f", panel.top) + "\" width=\"" +
          Number("%.1f", kPlotWidth) + "\" height=\"" +
          Number("%.1f", panel.height) +
          "\" fill=\"none\" stroke=\"#888888\"/>\n";
  // The axis title is turned −90° about its own anchor, so it reads upward beside the panel.
  const double middle = panel.top + panel.height / 2;
  *svg += "<text x=\"16\" y=\"" + Number("%.1f", middle) +
          "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " +
          Number("%.1f", middle) + ")\">" + Escape(axis_title) + "</text>\n";
}

// Opens a <polyline> with `id`; points follow, then ClosePolyline.
void OpenPolyline(std::string* svg, const std::string& id, const char* colour,
                  const char* width) {
  *svg += "<polyline id=\"" + id + "\" fill=\"none\" stroke=\"" + colour +
          "\" stroke-width=\"" + width +
          "\" stroke-linejoin=\"round\" points=\"";
}

// Each point ends in a blank; ClosePolyline drops the last one, and with no points the last
// character is the opening quote, which stays.
void Point(std::string* svg, double x, double y) {
  Append(svg, "%.1f,", x);
  Append(svg, "%.1f ", y);
}

void ClosePolyline(std::string* svg) {
  if (svg->back() == ' ') svg->pop_back();
  *svg += "\"/>\n";
}

// One trace of a channel: windows merged in groups of `group` (mean of the
// mean squares, largest peak), drawn at each group's middle.
void LevelTrace(std::string* svg, const LevelMeter& meter, int32_t channel,
                const TraceStyle& style, int64_t group, const Panel& panel,
                double seconds_per_window, double duration) {
  // Gives ids such as "ch0-in-rms".
  OpenPolyline(
      svg,
      "ch" + std::to_string(channel) + "-" + style.side + "-" + style.measure,
      style.colour, style.width);
  const bool rms = style.rms;
  const int64_t windows = meter.windows();
  // With 10 windows and a group of 3 the groups are [0,3), [3,6), [6,9) and [9,10); the last one
  // averages over its single window, since the mean divides by end − first.
  for (int64_t first = 0; first < windows; first += group) {
    const int64_t end = std::min(first + group, windows);
    double value = 0.0;
    for (int64_t w = first; w < end; ++w) {
      value = rms ? value + meter.MeanSquare(w, channel)
                  : std::max<double>(value, meter.Peak(w, channel));
    }
    // Mean squares go through 10·log10 and peaks through 20·log10, so both read 0 dB at full
    // scale: a mean square of 0.01 and a peak of 0.1 each give −20 dB.
    const double db = rms ? PowerDb(value / static_cast<double>(end - first))
                          : MagnitudeDb(value);
    // A group is drawn at its middle: [0,3) at 1.5 windows; the clamp keeps the middle of a short
    // final window from passing the end of the audio.
    const double t =
        std::min((static_cast<double>(first + end) / 2.0) * seconds_per_window,
                 duration);
    Point(svg, panel.X(t), panel.Y(db));
  }
  ClosePolyline(svg);
}

// Five entries 140 units apart: the last one starts at 78 + 4 × 140 = 638, inside the 900-unit
// width.
void Legend(std::string* svg, double top) {
  double x = kLeft;
  const double y = top + kLegendHeight / 2;
  auto entry = [&](const char* colour, const char* label) {
    Line(svg, x, y, x + 24, y, colour, " stroke-width=\"3\"");
    Text(svg, x + 30, y + 4, "start", label);
    x += 140;
  };
  for (const TraceStyle& style : kTraces) entry(style.colour, style.label);
  entry(kVolumeColour, "stream volume");
}

}  // namespace

// levels_ holds two floats per channel for each closed window, mean square then peak; 2 channels
// and 11 expected windows reserve 44 floats.
LevelMeter::LevelMeter(int32_t channels, int64_t window_frames,
                       int64_t expected_frames)
    : channels_(channels),
      window_frames_(window_frames),
      sum_squares_(static_cast<size_t>(channels), 0.0),
      peaks_(static_cast<size_t>(channels), 0.0f) {
  // A header may claim more frames than the file holds: past kMaxReserved
  // floats (32 MiB) the record grows as the windows come.
  levels_.reserve(static_cast<size_t>(std::min<int64_t>(
      ExpectedWindows(expected_frames, window_frames) * channels * 2,
      kMaxReserved)));
}

// `data` is interleaved frames; each pass takes at most what the current window still lacks, so
// with windows of 480, 400 already filled and 200 frames given, 80 close the window and 120 start
// the next.
void LevelMeter::Add(const float* data, int64_t frames) {
  const size_t channels = static_cast<size_t>(channels_);
  while (frames > 0) {
    const int64_t count = std::min(frames, window_frames_ - filled_);
    // One channel at a time with local sums, which stay in registers.
    for (size_t c = 0; c < channels; ++c) {
      double sum = 0.0;
      // The peak carries on from earlier blocks of the same window, while the sum is for this
      // slice only and is added to the window's total below.
      float peak = peaks_[c];
      const float* sample = data + c;
      for (int64_t j = 0; j < count; ++j, sample += channels) {
        // Squares are summed in double so that long windows of small samples keep their precision.
        sum += static_cast<double>(*sample) * *sample;
        peak = std::max(peak, std::fabs(*sample));
      }
      sum_squares_[c] += sum;
      peaks_[c] = peak;
    }
    // Moves past `count` frames, which is count × channels floats.
    data += count * channels_;
    frames -= count;
    filled_ += count;
    if (filled_ == window_frames_) CloseWindow();
  }
}

// A partial last window is averaged over the frames it actually got; a second call does nothing
// because filled_ is then 0.
void LevelMeter::Finish() {
  if (filled_ > 0) CloseWindow();
}

// filled_ is at least 1 here: Add calls this only at a full window (window_frames is at least 1)
// and Finish only when frames remain.
void LevelMeter::CloseWindow() {
  for (size_t c = 0; c < sum_squares_.size(); ++c) {
    levels_.push_back(
        static_cast<float>(sum_squares_[c] / static_cast<double>(filled_)));
    levels_.push_back(peaks_[c]);
    sum_squares_[c] = 0.0;
    peaks_[c] = 0.0f;
  }
  filled_ = 0;
}

// The window length is rate × kWindowSeconds rounded, but at least 1 frame, since a zero length
// would stop Add from advancing; the output meter reuses it, so input and output windows line up
// one for one.
LevelRecorder::LevelRecorder(int32_t channels, int32_t rate,
                             int64_t expected_frames)
    : rate_(rate),
      input_(channels,
             std::max<int64_t>(1, std::llround(rate * kWindowSeconds)),
             expected_frames),
      output_(channels, input_.window_frames(), expected_frames) {
  volumes_.reserve(static_cast<size_t>(std::min<int64_t>(
      ExpectedWindows(expected_frames, input_.window_frames()), kMaxReserved)));
}

// Keeps volumes_.size() equal to the number of output windows begun, ceil(frames / window): with
// windows of 480, 2 volumes, 900 frames done and 200 more, only the window starting at 960 gets
// this volume.
void LevelRecorder::Output(const float* data, int64_t frames, float volume) {
  output_.Add(data, frames);
  // A window whose first frame is in this block gets this block's volume.
  const int64_t window = output_.window_frames();
  const int64_t end = frames_ + frames;
  for (int64_t start = static_cast<int64_t>(volumes_.size()) * window;
       start < end; start += window) {
    volumes_.push_back(volume);
  }
  frames_ = end;
}

// Both meters close their partial windows, so the last frames appear in the plot.
void LevelRecorder::Finish() {
  input_.Finish();
  output_.Finish();
}

double PowerDb(double mean_square) {
  return mean_square > 0.0 ? std::max(kFloorDb, 10.0 * std::log10(mean_square))
                           : kFloorDb;
}

// A magnitude of 0.5 gives −6.02 dB; below the floor it is raised to kFloorDb.
double MagnitudeDb(double magnitude) {
  return magnitude > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(magnitude))
                         : kFloorDb;
}

std::string PlotSvg(const LevelRecorder& levels,
                    const std::vector<std::string>& title_lines) {
  const int32_t channels = levels.input().channels();
  const double rate = levels.rate();
  // With no frames the duration is taken as 1 s, so the seconds-to-pixels scale stays finite.
  const double duration =
      levels.frames() > 0 ? static_cast<double>(levels.frames()) / rate : 1.0;
  const double seconds_per_window =
      static_cast<double>(levels.input().window_frames()) / rate;
  const int64_t windows = levels.output().windows();
  // ceil(windows / kMaxPlotPoints): one window more than the limit gives groups of 2, halving the
  // points.
  const int64_t group =
      std::max<int64_t>(1, (windows + kMaxPlotPoints - 1) / kMaxPlotPoints);
  // For 37 s, steps 1 and 2 give 37 and 18.5 intervals and 5 gives 7.4, so 5 s is used; past 36000
  // s the loop ends on 3600 with more than ten intervals.
  double time_step = kTimeSteps[0];
  for (const double step : kTimeSteps) {
    time_step = step;
    if (duration / step <= 10.0) break;
  }
  const double px_per_s = kPlotWidth / duration;

  // Two title lines and two channels give a legend at 8 + 34 = 42, panels from 72, the volume
  // panel at 72 + 2 × 208 = 488 and a height of 488 + 80 + 46 = 614.
  const double legend_top =
      8.0 + kTitleLineHeight * static_cast<double>(title_lines.size());
  const double panels_top = legend_top + kLegendHeight + 4.0;
  const double volume_top =
      panels_top + channels * (kLevelPanelHeight + kPanelGap);
  const double height = volume_top + kVolumePanelHeight + kBottom;

  std::string svg;
  // About 12 characters per point, for four traces per channel and the volume trace, plus 4096 for
  // the fixed markup; only a capacity hint.
  svg.reserve(
      static_cast<size_t>(4096 + (std::min(windows, kMaxPlotPoints) + 1) * 12 *
                                     (4 * channels + 1)));
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Number("%.0f", kWidth) + "\" height=\"" + Number("%.0f", height) +
         "\" viewBox=\"0 0 " + Number("%.0f", kWidth) + " " +
         Number("%.0f", height) +
         "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" "
         "font-size=\"11\" data-floor-db=\"" +
         Number("%.1f", kFloorDb) + "\" data-window-s=\"" +
         Number("%.6f", seconds_per_window) + "\">\n";
  // An opaque background, so the picture does not take on the viewer's background colour.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<title>" + Escape(title_lines.empty() ? "" : title_lines[0]) +
         "</title>\n";
  for (size_t i = 0; i < title_lines.size(); ++i) {
    Text(&svg, kLeft, 20.0 + kTitleLineHeight * static_cast<double>(i), "start",
         title_lines[i],
         i == 0 ? " font-size=\"13\" font-weight=\"bold\"" : "");
  }
  Legend(&svg, legend_top);

  for (int32_t c = 0; c < channels; ++c) {
    // Every channel panel spans the same range, kFloorDb to kTopDb.
    const Panel panel{panels_top + c * (kLevelPanelHeight + kPanelGap),
                      kLevelPanelHeight, kFloorDb, kTopDb, px_per_s};
    OpenPanel(&svg, panel, "ch" + std::to_string(c),
              "channel " + std::to_string(c) + " level (dBFS)", kLevelStepDb,
              "%.0f", time_step, duration);
    for (const TraceStyle& style : kTraces) {
      LevelTrace(&svg, style.input ? levels.input() : levels.output(), c, style,
                 group, panel, seconds_per_window, duration);
    }
    svg += "</g>\n";
  }

  const std::vector<float>& volumes = levels.volumes();
  // The range starts at 0..1 and widens to any volume outside it, so high − low is at least 1 and
  // the grid step is never 0; volumes up to 1.5 give a step of 0.375.
  double low = 0.0;
  double high = 1.0;
  for (const float v : volumes) {
    low = std::min<double>(low, v);
    high = std::max<double>(high, v);
  }
  const Panel volume{volume_top, kVolumePanelHeight, low, high, px_per_s};
  OpenPanel(&svg, volume, "volume-panel", "volume", (high - low) / 4.0, "%.2g",
            time_step, duration);
  OpenPolyline(&svg, "volume", kVolumeColour, "1.8");
  const int64_t count = static_cast<int64_t>(volumes.size());
  // Volumes are drawn at each group's first window start, taking that window's value, since a
  // volume holds from the window it begins in.
  for (int64_t first = 0; first < count; first += group) {
    const double t =
        std::min(static_cast<double>(first) * seconds_per_window, duration);
    Point(&svg, volume.X(t), volume.Y(volumes[static_cast<size_t>(first)]));
  }
  // Repeats the last volume at the end, so the line reaches the right edge.
  if (count > 0) Point(&svg, volume.X(duration), volume.Y(volumes.back()));
  ClosePolyline(&svg);
  svg += "</g>\n";

  const double axis_y = volume_top + kVolumePanelHeight;
  // A step of 0.05 s gives labels like "0.05", 0.5 s gives "0.5" and 5 s gives "5".
  const char* format = time_step < 0.1 ? "%.2f"
                       : time_step < 1 ? "%.1f"
                                       : "%.0f";
  // Time labels are written once, under the volume panel, for all panels above it.
  for (double t = 0; t <= duration + 1e-9; t += time_step) {
    Text(&svg, volume.X(t), axis_y + 15, "middle", Number(format, t));
  }
  Text(&svg, kLeft + kPlotWidth / 2, axis_y + 36, "middle", "time (s)");
  svg += "</svg>\n";
  return svg;
}

}  // namespace audio_host
