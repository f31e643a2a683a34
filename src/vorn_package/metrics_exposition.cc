// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/metrics_exposition.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace vorn {

namespace {

// The metrics, with the HELP text of each; all are gauges.
struct MetricFamily {
  const char* name;
  const char* help;
};

constexpr MetricFamily kPackageState = {
    "vorn_package_state",
    "State of the receiver package as an LSB status code, as vorn_cli check "
    "vorn gives it: 0 running, 1 ended, 3 not running, 4 unknown."};
constexpr MetricFamily kReceiverUp = {
    "vorn_receiver_up",
    "1 when the receiver answered its status query, else 0."};
constexpr MetricFamily kQuerySeconds = {
    "vorn_receiver_query_seconds",
    "Time taken to find and reach the receiver and get its answers."};
constexpr MetricFamily kReceiverInfo = {
    "vorn_receiver_info",
    "The receiver's name from its discovery information; the value is 1."};
constexpr MetricFamily kReceiverStatus = {
    "vorn_receiver_status",
    "Each number and boolean (1 or 0) of the receiver's status answer, by its "
    "dotted path."};
constexpr MetricFamily kFieldsDropped = {
    "vorn_receiver_status_fields_dropped",
    "Numbers and booleans of the status answer left out: past the first 256, "
    "with a path longer than 256 bytes, or with a path given before."};

static_assert(kMaxStatusFields == 256 && kMaxLabelValueSize == 256,
              "the HELP text of vorn_receiver_status_fields_dropped names "
              "both limits");

// U+FFFD, written for the control characters of peer text.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

void AppendHeader(const MetricFamily& family, std::string* out) {
  *out += "# HELP ";
  *out += family.name;
  *out += ' ';
  *out += family.help;
  *out += "\n# TYPE ";
  *out += family.name;
  *out += " gauge\n";
}

// A family of one unlabelled sample: its header, then "name value".
void AppendGauge(const MetricFamily& family, const std::string& value,
                 std::string* out) {
  AppendHeader(family, out);
  *out += family.name;
  *out += ' ' + value + '\n';
}

// The shortest text that reads back as `value`, in the format's spelling of
// the values JSON has none for.
std::string FormatValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[32];
  std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

// `text` as a label value between double quotes. The format escapes the
// backslash, the double quote and the line feed; any other control
// character becomes U+FFFD, so that no reader sees a line end or a terminal
// escape in it. Strings of a parsed JSON text are valid UTF-8 (the reader
// refuses anything else), and the rest is copied as it is.
std::string EscapeLabelValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += kReplacement;
    } else {
      out += c;
    }
  }
  return out;
}

// `text` cut to at most `size` bytes, never inside a UTF-8 sequence.
std::string_view CutUtf8(std::string_view text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
    --size;
  }
  return text.substr(0, size);
}

// Writes the numbers and booleans of a status answer as
// vorn_receiver_status samples, within the limits.
class StatusFieldWriter {
 public:
  explicit StatusFieldWriter(std::string* out) : out_(out) {}

  StatusFieldWriter(const StatusFieldWriter&) = delete;
  StatusFieldWriter& operator=(const StatusFieldWriter&) = delete;

  // Visits `value` found at `*path` (restored before returning).
  void Visit(const base::JsonValue& value, std::string* path) {
    if (value.is_bool()) {
      Write(*path, value.GetBool() ? 1.0 : 0.0);
    } else if (value.is_int() || value.is_double()) {
      Write(*path, value.GetDouble());
    } else if (value.is_dict()) {
      for (const auto& [key, child] : value.DictItems()) {
        // The request's own id says nothing about the receiver.
        if (path->empty() && key == "requestId") continue;
        VisitChild(child, key, path);
      }
    } else if (value.is_list()) {
      const base::JsonValue::ListStorage& items = value.GetList();
      for (size_t i = 0; i < items.size(); ++i) {
        VisitChild(items[i], std::to_string(i), path);
      }
    }
    // Strings, nulls and binary values are no measurements.
  }

  size_t dropped() const { return dropped_; }

 private:
  void VisitChild(const base::JsonValue& child, std::string_view step,
                  std::string* path) {
    const size_t length = path->size();
    if (length > 0) *path += '.';
    *path += step;
    Visit(child, path);
    path->resize(length);
  }

  void Write(const std::string& path, double value) {
    if (written_.size() >= kMaxStatusFields ||
        path.size() > kMaxLabelValueSize) {
      ++dropped_;
      return;
    }
    std::string label = EscapeLabelValue(path);
    // Two paths can give one label ({"a.b":1,"a":{"b":2}}, or control
    // characters replaced alike); a series may appear only once.
    if (!written_.insert(label).second) {
      ++dropped_;
      return;
    }
    *out_ += kReceiverStatus.name;
    *out_ += "{field=\"" + label + "\"} " + FormatValue(value) + '\n';
  }

  std::string* const out_;
  std::set<std::string> written_;  // labels written; at most kMaxStatusFields
  size_t dropped_ = 0;
};

}  // namespace

std::string BuildMetricsExposition(const MetricsSample& sample) {
  std::string out;
  AppendGauge(kPackageState, std::to_string(sample.package_state), &out);
  AppendGauge(kReceiverUp, sample.receiver_up ? "1" : "0", &out);
  if (sample.queried) {
    AppendGauge(kQuerySeconds,
                FormatValue(sample.query_time.InMicroseconds() / 1e6), &out);
  }

  std::string name;
  if (sample.device_info != nullptr &&
      sample.device_info->GetString("deviceInfo.name", &name)) {
    AppendHeader(kReceiverInfo, &out);
    out += kReceiverInfo.name;
    out += "{name=\"" + EscapeLabelValue(CutUtf8(name, kMaxLabelValueSize)) +
           "\"} 1\n";
  }

  if (sample.status != nullptr) {
    std::string fields;
    StatusFieldWriter writer(&fields);
    std::string path;
    writer.Visit(*sample.status, &path);
    if (!fields.empty()) {
      AppendHeader(kReceiverStatus, &out);
      out += fields;
    }
    AppendGauge(kFieldsDropped, std::to_string(writer.dropped()), &out);
  }
  return out;
}

}  // namespace vorn
